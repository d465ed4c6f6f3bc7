#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {
class MemoryImage;
}

namespace Tovo::EffectPreview {

// What to show: an effect spawned over a background and run for a number of
// updates, drawn at one or more moments.
struct Options {
    std::filesystem::path effect;     // ".eff", or a ".json" effect source
    std::filesystem::path textures;   // folder with <key>.png (or .tga, .jpg)
    std::filesystem::path background; // image file; empty for a plain colour
    uint32_t backgroundColor = 0xFF202830;
    int width = 320;
    int height = 240;
    float x = -1.0f; // spawn point; negative: the centre
    float y = -1.0f;
    std::vector<int> moments{100}; // updates after the spawn, ascending
    int spawnEvery = 0;            // spawn again every so many updates (0: once)
    uint32_t seed = 12345;
};

// Runs the effect and returns one picture per moment; false with a message
// when the effect, a texture or the background cannot be loaded.
bool Render(const Options& options, std::vector<std::unique_ptr<MemoryImage>>& frames,
            std::string& error);

// Puts frames side by side (a contact sheet) with a 2-pixel gap.
std::unique_ptr<MemoryImage> ContactSheet(const std::vector<std::unique_ptr<MemoryImage>>& frames);

// Command line entry.
int RunCommandLine(int argc, char** argv);

} // namespace Tovo::EffectPreview
