#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tovo::FontBuilder {

// One layer of the bitmap font, drawn bottom to top in the order given.
struct LayerStyle {
    enum Kind { Face, Shadow, Outline };
    Kind kind = Face;
    int offsetX = 0; // shadow displacement in pixels
    int offsetY = 0;
    int radius = 0;       // shadow blur radius or outline width
    uint32_t rgb = 0;     // fixed colour of a shadow or outline layer
    double opacity = 1.0; // shadow and outline opacity
};

struct Options {
    std::string fontFile;
    std::vector<std::string> fallbackFiles; // faces for the characters fontFile lacks
    int faceIndex = 0;
    int pixelSize = 0;              // em size in pixels
    int pointSize = 0;              // default point size written to the descriptor (0: pixelSize)
    std::vector<LayerStyle> layers; // empty: one face layer
    std::string chars;              // code page 1251 bytes; empty: all the face has
    int atlasWidth = 1024;
};

struct LayerGlyph {
    int x = 0, y = 0, width = 0, height = 0; // in the atlas
    int offsetX = 0, offsetY = 0;            // from the pen position / ascent line
};

struct BuiltLayer {
    LayerStyle style;
    std::string name;
    LayerGlyph glyphs[256];
};

struct BuiltFont {
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    int pointSize = 0;
    bool present[256] = {};
    int advance[256] = {};
    // (first, second) -> extra advance of second after first
    std::map<std::pair<unsigned char, unsigned char>, int> kerning;
    std::vector<BuiltLayer> layers;
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<uint32_t> atlas; // 0xAARRGGBB, straight alpha
    std::string sourceName;
};

// Rasterises the face into layers and packs them into one atlas.
bool Build(const Options& options, BuiltFont& font, std::string& error);

// The descriptor text for the font, with its image given by file name.
std::string Descriptor(const BuiltFont& font, const std::string& imageName);

bool WritePng(const std::string& path, const BuiltFont& font, std::string& error);

// Parses "shadow:DX,DY,BLUR[,OPACITY]", "outline:WIDTH[,RRGGBB[,OPACITY]]" or
// "face".
bool ParseLayer(const std::string& text, LayerStyle& layer, std::string& error);

int RunCommandLine(int argc, char** argv);

} // namespace Tovo::FontBuilder
