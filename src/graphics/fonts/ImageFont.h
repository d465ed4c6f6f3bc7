#pragma once

#include "graphics/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {

class FontData;
class ActiveFontLayer;
class MemoryImage;

// Font data for one image laid out by a widths file's text (null text: the
// file could not be read; the data is then not loaded). The data borrows the
// image; the caller keeps it alive or hands it to the data (AdoptImage).
FontData* MakeWidthsFontData(MemoryImage* image, const std::string* widthsText);

// Bitmap font: glyph rectangles cut from images, organised in layers chosen
// by point size and tags. Described by a font descriptor file (see FontData)
// or given as one image plus a widths file. Copies share the FontData.
class ImageFont : public Font {
public:
    // Loads the descriptor (images are loaded relative to its folder).
    explicit ImageFont(const std::string& descriptorPath);
    // One layer cut from `image` following the widths file. The font data
    // owns the image, so copies of the font keep it after the original goes.
    ImageFont(std::unique_ptr<MemoryImage> image, const std::string& widthsPath);
    // Takes over one reference to data that is already loaded.
    explicit ImageFont(FontData* data);
    ~ImageFont() override;

    // Metrics follow the current point size, scale and tags.
    int Ascent() override;
    int AscentPadding() override;
    int Descent() override;
    int Height() override;
    int LineSpacingOffset() override;
    int LineSpacing() override;

    int TextWidth(const std::string& text) override;
    int GlyphWidth(char k) override;
    int GlyphWidthAfter(char k, char previous) override;
    void RenderText(Graphics& graphics, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    virtual void BuildActiveLayers();
    // Draws with baseline y. When given, glyphRectsOut receives the
    // rectangle of every glyph drawn and widthOut the advance of the text.
    virtual void RenderTextDetailed(Graphics& graphics, int x, int y, const std::string& text,
                                    const Color& color, const Rect& clip,
                                    std::vector<Rect>* glyphRectsOut, int* widthOut);
    virtual void ChangePointSize(int pointSize);
    virtual int CurrentPointSize();
    virtual void ChangeScale(double scale);
    virtual int DescriptorPointSize();
    virtual bool EnableTag(const std::string& tag);
    virtual bool DisableTag(const std::string& tag);
    virtual bool TagEnabled(const std::string& tag);
    // The text of a definition of the descriptor (empty when undefined or a
    // list).
    virtual std::string DefinedValueText(const std::string& name);
    virtual void EnsureActiveLayers();

    // False when the descriptor or widths file failed to load; such a font
    // measures 0 and draws nothing.
    bool IsLoaded() const;
    // The first error reported while loading (empty if none).
    std::string LoadError() const;
    // Scaled glyph strips become white, keeping their alpha (for tinting).
    void SetWhiteGlyphs(bool white);
    double Scale() const { return scale_; }
    FontData* Data() const { return data_; }

private:
    ImageFont(const ImageFont& other);
    double LayerFactor(const ActiveFontLayer& layer) const;

    FontData* data_ = nullptr;
    int pointSize_ = 0;
    std::vector<std::string> tags_;
    std::vector<std::unique_ptr<ActiveFontLayer>> activeLayers_;
    double scale_ = 1.0;
    bool activeLayersValid_ = false;
    bool whiteGlyphs_ = false;
};

} // namespace Tovo
