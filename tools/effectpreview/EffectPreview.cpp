/*
 * Loads a particle effect from a compiled file or a JSON source, runs it headless in a particle
 * system and captures a picture at each requested update count, then joins the pictures into one
 * PNG. RunCommandLine turns arguments into Options, Render loads the effect, background and
 * textures and ticks the system, ContactSheet lays the frames side by side and WritePng writes the
 * result. Render installs a static texture source on ParticleEffect that resolves keys into a map
 * local to Render; a guard resets that source before the map is destroyed. Seeding the shared
 * random generator from the options makes runs repeatable.
 */
#include "EffectPreview.h"

#include "EffectSources.h"
#include "gameplay/ParticleEffect.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLoader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace Tovo::EffectPreview {

namespace {

// Printed to stdout for --help, and to stderr after a bad option or a wrong number of file
// arguments.
const char* kHelp =
    "Usage:\n"
    "  effectpreview [options] <effect.eff|effect.json> <out.png>\n"
    "  effectpreview --help\n"
    "\n"
    "Spawns the effect once (or repeatedly) over a background, runs it for a number\n"
    "of updates (100 a second) headless and writes the picture as PNG.\n"
    "\n"
    "  --textures DIR     folder with the particle textures as <key>.png (.tga, .jpg);\n"
    "                     the key is the texture file name without its extension\n"
    "  --background FILE  picture to draw over (its size becomes the picture size)\n"
    "  --color RRGGBB     plain background colour (default 202830)\n"
    "  --size WxH         picture size without a background picture (default 320x240)\n"
    "  --at X,Y           spawn point (default: the centre)\n"
    "  --updates N        updates to run before drawing (default 100)\n"
    "  --sheet N1,N2,...  a contact sheet: one picture after each number of updates,\n"
    "                     side by side\n"
    "  --every K          spawn again every K updates, as the screens that repeat an\n"
    "                     effect do (map screen: 7, win screen: 100)\n"
    "  --seed S           random seed (default 12345)\n";

// Copies a decoded image into a MemoryImage, the form that Graphics draws into and that the
// texture map owns.
std::unique_ptr<MemoryImage> ToMemoryImage(const ImageLib::Image& decoded) {
    auto image = std::make_unique<MemoryImage>();
    image->ReplacePixels(decoded.Bits(), decoded.width, decoded.height, true);
    return image;
}

// An extension of exactly ".json" is compiled as a source; anything else is parsed as a binary
// effect. Only the emitter definitions are kept; the rest of the EffectFile is dropped.
bool LoadEffect(const std::filesystem::path& path, std::vector<EmitterDefinition>& out,
                std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    EffectFile file;
    if (path.extension() == ".json") {
        try {
            // Catching std::exception covers both JSON parse errors and SourceError, which derives
            // from std::runtime_error.
            file = EffectCompiler::Compile(EffectCompiler::Json::parse(bytes), path.string());
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    } else if (!ParseEffectFile(bytes, file, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    out = std::move(file.definitions);
    return true;
}

} // namespace

bool Render(const Options& options, std::vector<std::unique_ptr<MemoryImage>>& frames,
            std::string& error) {
    std::vector<EmitterDefinition> definitions;
    if (!LoadEffect(options.effect, definitions, error)) {
        return false;
    }
    std::unique_ptr<MemoryImage> background;
    // A background picture fixes the picture size, so options.width and options.height go unused
    // on this path.
    if (!options.background.empty()) {
        ImagePtr decoded = LoadImageFile(options.background.string(), false);
        if (!decoded) {
            error = options.background.string() + ": cannot be loaded";
            return false;
        }
        background = ToMemoryImage(*decoded);
    } else {
        // The alpha byte is forced opaque: --color 202830 fills every pixel with 0xFF202830.
        background = std::make_unique<MemoryImage>(options.width, options.height);
        uint32_t* p = background->Pixels();
        std::fill(p, p + size_t(options.width) * size_t(options.height),
                  options.backgroundColor | 0xFF000000u);
        background->MarkPixelsChanged();
    }

    // Textures come from the folder, loaded once per key.
    std::map<std::string, std::unique_ptr<MemoryImage>, std::less<>> textures;
    std::string missing;
    // The loader captures the map and the missing list by reference. A key that fails to load is
    // appended to missing and is not cached, so a repeated request retries and is listed again:
    // keys "spark" and "smoke" give "spark, smoke". The release callback does nothing because the
    // map owns the images until Render returns.
    ParticleEffect::SetTextureSource(
        {[&](std::string_view key) -> Image* {
             auto it = textures.find(key);
             if (it == textures.end()) {
                 ImagePtr decoded =
                     LoadImageFile((options.textures / std::string(key)).string(), false);
                 if (!decoded) {
                     missing += (missing.empty() ? "" : ", ") + std::string(key);
                     return nullptr;
                 }
                 it = textures.emplace(std::string(key), ToMemoryImage(*decoded)).first;
             }
             return it->second.get();
         },
         [](std::string_view) {}});
    // The effect releases its textures through the source when it goes, so
    // the source is restored only after it.
    struct SourceReset {
        // Declared after the map and before the effect, so on every return the effect is destroyed
        // first, then the source is reset, then the map is freed.
        ~SourceReset() { ParticleEffect::SetTextureSource({}); }
    } sourceReset;
    ParticleEffect effect;
    // The missing list is checked right after this call, so the texture lookups are expected to
    // have happened by the time it returns.
    effect.SetDefinitions(std::move(definitions));
    if (!missing.empty()) {
        error = "textures not found in " + options.textures.string() + ": " + missing;
        return false;
    }

    // A negative coordinate means the centre: a 320x240 picture spawns at (160, 120).
    const float x = options.x >= 0 ? options.x : float(background->width) / 2.0f;
    const float y = options.y >= 0 ? options.y : float(background->height) / 2.0f;
    // Seeding before the system is set up and the effect spawned makes the same seed give the same
    // pictures.
    SeedRandom(options.seed);
    ParticleSystem system;
    system.Init(ParticleSystem::kGameParticles, ParticleSystem::kGameEmitters);
    effect.Spawn(Vec2(x, y), system);
    int done = 0;
    // done carries over between moments, which are ascending: moments {50, 100} run 50 ticks,
    // draw, run 50 more, draw. A moment of 0 draws before any tick.
    for (int moment : options.moments) {
        for (; done < moment; ++done) {
            system.Tick();
            // done + 1 is the number of ticks run so far; with spawnEvery 7 the effect spawns
            // again after ticks 7, 14, 21 and so on, on top of the first spawn.
            if (options.spawnEvery > 0 && (done + 1) % options.spawnEvery == 0) {
                effect.Spawn(Vec2(x, y), system);
            }
        }
        // Each frame draws on a copy, so the background stays clean for the next moment.
        auto frame = std::make_unique<MemoryImage>(*background);
        Graphics g(frame.get());
        system.Draw(g);
        frames.push_back(std::move(frame));
    }
    // Cleared while the texture source is still installed, so the effect releases its textures
    // through it.
    effect.Clear();
    return true;
}

// The width is the sum of the frame widths plus a 2-pixel gap between neighbours, and the height
// is the tallest frame: three 320x240 frames give 964x240. No frames give a 0x0 sheet. The gaps
// and the area below shorter frames stay opaque black.
std::unique_ptr<MemoryImage> ContactSheet(const std::vector<std::unique_ptr<MemoryImage>>& frames) {
    int width = 0;
    int height = 0;
    for (const auto& f : frames) {
        width += f->width + (width ? 2 : 0);
        height = std::max(height, f->height);
    }
    auto sheet = std::make_unique<MemoryImage>(width, height);
    uint32_t* out = sheet->Pixels();
    std::fill(out, out + size_t(width) * size_t(height), 0xFF000000u);
    int left = 0;
    for (const auto& f : frames) {
        const uint32_t* in = f->Pixels();
        for (int row = 0; row < f->height; ++row) {
            // Each row is copied at column offset left, 4 bytes per pixel.
            std::memcpy(out + size_t(row) * size_t(width) + size_t(left),
                        in + size_t(row) * size_t(f->width), size_t(f->width) * 4);
        }
        left += f->width + 2;
    }
    sheet->MarkPixelsChanged();
    return sheet;
}

namespace {

// "12.5x40" with separator 'x' gives 12.5 and 40. The separator must follow the first number
// directly, and nothing may follow the second.
bool ParsePair(const char* text, char separator, float& a, float& b) {
    char* end = nullptr;
    a = std::strtof(text, &end);
    if (end == text || *end != separator) {
        return false;
    }
    const char* second = end + 1;
    b = std::strtof(second, &end);
    return end != second && *end == '\0';
}

// Accepts only a whole decimal string in 0..1000000; "-3", "12a" and the empty string all fail.
bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 1000000) {
        return false;
    }
    out = int(v);
    return true;
}

} // namespace

// Arguments that do not start with "--" are files, taken in order; every option consumes the
// argument after it, so that argument is skipped. Only "-h" is recognised among single-dash
// arguments; any other becomes a file.
int RunCommandLine(int argc, char** argv) {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg.rfind("--", 0) != 0) {
            files.push_back(arg);
            continue;
        } else if (!value) {
            ok = false;
        } else if (arg == "--textures") {
            options.textures = value;
        } else if (arg == "--background") {
            options.background = value;
        } else if (arg == "--color") {
            char* end = nullptr;
            options.backgroundColor = uint32_t(std::strtoul(value, &end, 16));
            ok = end != value && *end == '\0';
        } else if (arg == "--size") {
            float w = 0, h = 0;
            // Parsed as floats, then truncated: "320.7x240" gives 320x240.
            ok = ParsePair(value, 'x', w, h) && w >= 1 && h >= 1 && w <= 8192 && h <= 8192;
            options.width = int(w);
            options.height = int(h);
        } else if (arg == "--at") {
            ok = ParsePair(value, ',', options.x, options.y);
        } else if (arg == "--updates") {
            // Replaces any earlier --updates or --sheet with a single moment; the last such option
            // wins.
            options.moments.assign(1, 0);
            ok = ParseInt(value, options.moments[0]);
        } else if (arg == "--sheet") {
            options.moments.clear();
            std::string list = value;
            size_t start = 0;
            // Looping while start <= size makes a trailing comma yield an empty piece, which
            // fails. "10,50,100" gives {10, 50, 100}; "50,10" is rejected as descending, and equal
            // values are allowed.
            while (ok && start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                int n = 0;
                ok = ParseInt(list.substr(start, comma - start).c_str(), n) &&
                     (options.moments.empty() || n >= options.moments.back());
                options.moments.push_back(n);
                start = comma + 1;
            }
        } else if (arg == "--every") {
            ok = ParseInt(value, options.spawnEvery);
        } else if (arg == "--seed") {
            int seed = 0;
            ok = ParseInt(value, seed);
            options.seed = uint32_t(seed);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "effectpreview: bad option %s\n\n%s", arg.c_str(), kHelp);
            return 2;
        }
        // Skips the value this option consumed.
        ++i;
    }
    if (files.size() != 2) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    options.effect = files[0];
    std::vector<std::unique_ptr<MemoryImage>> frames;
    std::string error;
    if (!Render(options, frames, error)) {
        std::fprintf(stderr, "effectpreview: %s\n", error.c_str());
        return 1;
    }
    // A single moment still passes through ContactSheet, giving a sheet the size of that one
    // frame.
    std::unique_ptr<MemoryImage> sheet = ContactSheet(frames);
    // Sheet rows are packed with no gap, so the width is passed as the row stride.
    if (!WritePng(files[1], sheet->Pixels(), sheet->width, sheet->height, sheet->width)) {
        std::fprintf(stderr, "effectpreview: %s: cannot be written\n", files[1].c_str());
        return 1;
    }
    return 0;
}

} // namespace Tovo::EffectPreview
