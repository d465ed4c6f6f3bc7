// Fuzzes the scene archive reader: open, load every entry, release; and the
// decompiler's parsers through the same bytes.
#include "graphics/Image.h"
#include "scene/SceneArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Tovo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> texts = {0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    // Up to 65535 images are valid but slow every run down; a smaller table
    // exercises the same code.
    ArchiveHeader header;
    if (ParseArchiveHeader(data, size, header) && header.imageTableOffset < size &&
        size - header.imageTableOffset >= kRecordHeaderSize &&
        ReadU16(data + header.imageTableOffset + 62) > 1024) {
        return 0;
    }
    SceneArchive archive;
    // No image files are read: every key resolves to "not found".
    archive.SetImageLoader([](const std::string&) { return std::unique_ptr<Image>(); });
    archive.SetMessageSink([](const std::string&, const std::string&) {});
    if (!archive.OpenFromMemory(std::vector<uint8_t>(data, data + size), texts)) {
        return 0;
    }
    for (const DirectoryEntry& entry : archive.Directory()) {
        Scene scene;
        if (archive.LoadScene(entry.name.name, scene)) {
            // Objects resolve keys through the application's archive, which
            // stays closed here; the entry's own parse is what is fuzzed.
            FreeScene(scene);
        }
    }
    // Look-ups are linear scans; a few keys cover them without making the
    // run quadratic in the image count.
    const auto& images = archive.Images();
    for (size_t i = 0; i < images.size() && i < 16; ++i) {
        archive.GetImageByKey(images[i].key);
        archive.ReleaseImageByKey(images[i].key);
    }
    archive.PreloadImages(0.0f, 1.0f);
    return 0;
}
