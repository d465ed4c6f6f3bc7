/*
 * Shared test helpers for the font tests. RecordingImage is a draw target that stores the
 * arguments of each PaintImage call, so tests can check where glyphs land and where they come from
 * without drawing pixels. FontFixture makes a fresh temporary folder for each test and installs
 * font services: image requests resolve to in-memory images registered with AddImage, and reported
 * errors are collected. SetUp installs the services and TearDown clears them and deletes the
 * folder.
 */
#pragma once

#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Tovo::FontTest {

// A target image that records the glyph blits instead of drawing them.
class RecordingImage : public Image {
public:
    // Holds the arguments of one PaintImage call, kept in call order in blits.
    struct Blit {
        Image* source;
        int x;
        int y;
        Rect sourceRect;
        Color color;
        int mode;
    };

    // Sets only the size; the target is inspected through its recorded blits, not through pixels.
    RecordingImage(int w, int h) {
        width = w;
        height = h;
    }
    void PaintImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                    int mode) override {
        blits.push_back({source, x, y, sourceRect, color, mode});
    }

    std::vector<Blit> blits;
};

// Writes files into a fresh folder and routes the fonts' image requests to
// images made in memory.
class FontFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("tovo_fonts_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        SetFontServices(
            {[this](const std::string& path, bool& isNew) {
                 isNew = false;
                 requestedImages.push_back(path);
                 for (auto& [name, image] : images)
                     if (std::filesystem::path(path).filename() == name)
                         return SharedImageHandle(image.get(), false);
                 return SharedImageHandle();
             },
             [this](const std::string& message) { reportedErrors.push_back(message); }});
    }

    void TearDown() override {
        // Clears the services before the fixture goes away, because the installed lambdas capture
        // this.
        SetFontServices({});
        std::filesystem::remove_all(folder_);
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // An image of the given size filled with one colour.
    MemoryImage* AddImage(const std::string& name, int w, int h, uint32_t argb = 0xFFFFFFFF) {
        auto image = std::make_unique<MemoryImage>(w, h);
        // The pixel count w * h is computed as size_t.
        std::fill(image->Pixels(), image->Pixels() + size_t(w) * h, argb);
        image->MarkPixelsChanged();
        MemoryImage* raw = image.get();
        // The fixture keeps ownership; the raw pointer returned stays valid until the test ends.
        images.emplace_back(name, std::move(image));
        return raw;
    }

    std::filesystem::path folder_;
    std::vector<std::pair<std::string, std::unique_ptr<MemoryImage>>> images;
    std::vector<std::string> requestedImages;
    std::vector<std::string> reportedErrors;
};

} // namespace Tovo::FontTest
