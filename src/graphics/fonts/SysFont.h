#pragma once

#include "graphics/Font.h"

#include <memory>
#include <string>

namespace Tovo {

class MemoryImage;

// A font of the system's installed TrueType faces, rasterised with
// anti-aliasing. The face is chosen by name through the system's font
// configuration; a missing face falls back to a sans face. Text is code page
// 1251 and converted to Unicode for rendering.
class SysFont : public Font {
public:
    // Point size at 96 dpi, ANSI character set.
    SysFont(int pointSize, const std::string& faceName, bool bold = false, bool italic = false,
            bool underline = false);
    // Point size at the given vertical resolution (the screen's); the
    // character set is kept for Clone (all text is code page 1251 here).
    SysFont(const std::string& faceName, int pointSize, int characterSet, int dpi = 96);
    ~SysFont() override;

    int TextWidth(const std::string& text) override;
    void RenderText(Graphics& graphics, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    // True when a face was found and opened; an invalid font measures 0 and
    // draws nothing.
    bool IsValid() const;
    // File of the face that was chosen (empty when none).
    std::string FaceFile() const;

    // Renders the text as an image of TextWidth x Height with anti-aliased
    // coverage in `color` (straight alpha). Null for empty text or an invalid
    // font. The caller owns the image.
    MemoryImage* RenderToImage(const std::string& text, const Color& color);

    bool shadow = false;
    bool simulatedBold = false;

private:
    struct Impl;
    SysFont(const SysFont& other);
    void Open();

    std::string faceName_;
    int pixelHeight_ = 0;
    int pointSize_ = 0;
    int dpi_ = 96;
    int characterSet_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    std::unique_ptr<Impl> impl_;
};

} // namespace Tovo
