/*
 * Maps an image name to a decoder by its extension, opening each file through the pack layer and
 * passing the open stream to that format's decoder for one call. A name without an extension is
 * tried against each entry of the format table, in table order, until one loads. With alpha
 * lookup, a second image found by a naming rule supplies the alpha. Its low (blue) byte goes into
 * the top byte of each colour pixel. If no colour image loaded, the alpha image itself is
 * recoloured with the process-wide alpha colour.
 */
#include "resources/ImageLoader.h"

#include "resources/ImageDecoders.h"

#include "resources/PakInterface.h"

#include <atomic>
#include <cstring>

namespace Tovo {

namespace {

// Only the low 24 bits are ever stored. It is atomic so that the setter and the loaders see a
// whole value.
std::atomic<uint32_t> gAlphaColor{0xFFFFFF};

// Case folding covers ASCII letters only. The lengths are compared first, so b[i] is never read
// past its terminator.
bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

using PathLoader = ImagePtr (*)(const std::string&);

struct Format {
    const char* extension;
    PathLoader load;
};

// The order in which formats are tried for a name without extension.
const Format kFormats[] = {
    {".tga", &LoadTga}, {".jpg", &LoadJpeg},     {".png", &LoadPng},
    {".gif", &LoadGif}, {".j2k", &LoadJpeg2000}, {".jp2", &LoadJpeg2000},
};

size_t LastSeparator(const std::string& name) {
    return name.find_last_of("\\/");
}

ImagePtr LoadWith(const std::string& path, ImagePtr (*decode)(PakFile*)) {
    PakFilePtr file(PakOpenFile(path, "rb"));
    if (!file)
        return nullptr;
    return decode(file.get());
}

} // namespace

void SetImageAlphaColor(uint32_t rgb) {
    gAlphaColor = rgb & 0xFFFFFF;
}

uint32_t GetImageAlphaColor() {
    return gAlphaColor;
}

ImagePtr LoadTga(const std::string& path) {
    return LoadWith(path, &DecodeTga);
}

ImagePtr LoadJpeg(const std::string& path) {
    return LoadWith(path, &DecodeJpeg);
}

ImagePtr LoadPng(const std::string& path) {
    return LoadWith(path, &DecodePng);
}

ImagePtr LoadGif(const std::string& path) {
    return LoadWith(path, &DecodeGif);
}

ImagePtr LoadJpeg2000(const std::string& path) {
    return LoadWith(path, &DecodeJpeg2000);
}

ImagePtr LoadImageFile(const std::string& name, bool lookForAlpha) {
    const size_t separator = LastSeparator(name);
    const size_t dot = name.find_last_of('.');
    // A dot counts only if it comes after the last separator. So "dir.v2/file" has no extension
    // and is tried with every format.
    const bool hasExtension =
        dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string base = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();

    ImagePtr image;
    for (const Format& format : kFormats) {
        // With an extension, only the matching entries run. The file opened uses the table's
        // lowercase spelling, so "a.PNG" is opened as "a.png".
        if (!extension.empty() && !EqualsNoCase(extension, format.extension))
            continue;
        image = format.load(base + format.extension);
        if (image)
            break;
    }

    if (!lookForAlpha)
        return image;

    // "<folder>_<name>", then the name with its last character replaced by "_".
    const std::string folder =
        separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
    const std::string rest = separator == std::string::npos ? name : name.substr(separator + 1);
    // For "gfx/tree" the lookups are "gfx/_tree" and then "gfx/tre_", each tried with every
    // format. For "gfx/tree.tga" the second name ends in ".tg_", which matches no table entry.
    // Both calls pass false, so the search never goes deeper.
    ImagePtr alpha = LoadImageFile(folder + "_" + rest, false);
    if (!alpha && !name.empty())
        alpha = LoadImageFile(name.substr(0, name.size() - 1) + "_", false);

    if (image && alpha) {
        // The sizes must match exactly, otherwise the colour image is returned unchanged.
        if (image->width == alpha->width && image->height == alpha->height) {
            uint32_t* dst = image->Bits();
            const uint32_t* src = alpha->Bits();
            for (size_t i = 0, n = image->pixels.size(); i < n; ++i)
                dst[i] = (dst[i] & 0x00FFFFFF) | ((src[i] & 0xFF) << 24);
        }
        return image;
    }
    if (alpha) {
        const uint32_t color = GetImageAlphaColor();
        // The pixel's blue byte becomes alpha, and the RGB is replaced wholesale. For example,
        // 0x00000080 with colour 0xFFFFFF gives 0x80FFFFFF.
        for (uint32_t& p : alpha->pixels)
            p = ((p & 0xFF) << 24) | color;
        return alpha;
    }
    return image;
}

} // namespace Tovo
