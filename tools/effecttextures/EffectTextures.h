#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo::EffectTextures {

// A small particle texture drawn in code: white (or nearly) with its shape in
// the alpha channel, so that an effect's keyframes tint it.
struct Texture {
    std::string key;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, straight alpha
};

// Every texture the demo effects use, drawn the same way on every run.
std::vector<Texture> DrawAll();

} // namespace Tovo::EffectTextures
