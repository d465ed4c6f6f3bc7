// effecttextures: draws the small particle textures of the demo effects as
// PNG files.
#include "EffectTextures.h"

#include "resources/ImageLoader.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc != 2 || first == "--help" || first == "-h") {
        std::fputs("Usage:\n"
                   "  effecttextures <output-folder>\n"
                   "  effecttextures --list\n"
                   "  effecttextures --help\n"
                   "\n"
                   "Writes <key>.png for every particle texture of the demo effects into the\n"
                   "folder (created when missing): white shapes in the alpha channel that the\n"
                   "effects tint and scale. --list prints the keys with their sizes.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const auto textures = Tovo::EffectTextures::DrawAll();
    if (first == "--list") {
        for (const auto& t : textures) {
            std::printf("%s %dx%d\n", t.key.c_str(), t.width, t.height);
        }
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(first, ec);
    for (const auto& t : textures) {
        const std::string path = (std::filesystem::path(first) / (t.key + ".png")).string();
        if (!Tovo::WritePng(path, t.pixels.data(), t.width, t.height, t.width)) {
            std::fprintf(stderr, "effecttextures: %s: cannot be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
