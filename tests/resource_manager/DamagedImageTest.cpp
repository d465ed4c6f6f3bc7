// Image files that are there but do not decode (cut short, damaged, not an
// image at all) fail their group's loading with the same message as a missing
// file, for every format the name search finds.
#include "resources/manager/ResourceManager.h"

#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"
#include "resources/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Tovo;
using TovoTest::TempFolder;

namespace {

std::string Manifest(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "\n</ResourceManifest>\n";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A real 8x8 PNG is written and then cut, damaged or replaced. The second case overwrites bytes 45
// to 64 with 0x5A, and the GIF case has only a header. The PakInterface is swapped for the test
// and put back at the end.
TEST(DamagedImages, FailTheirGroupWithTheImagesName) {
    TempFolder folder;
    PakInterface pak;
    PakInterfaceBase* previous = SetPakInterface(&pak);
    ImageLib::Image picture(8, 8);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF336699u);
    ASSERT_TRUE(WritePng("good.png", picture));
    const std::string png = ReadText("good.png");

    struct Case {
        const char* what;
        std::string file, bytes;
    } cases[] = {
        {"PNG cut after its header", "img/a.png", png.substr(0, 40)},
        {"PNG with damaged pixel data", "img/a.png",
         png.substr(0, 45) + std::string(20, '\x5A') + png.substr(65)},
        {"JPEG that is text", "img/a.jpg", "\xFF\xD8 this is no picture"},
        {"GIF without an image", "img/a.gif", "GIF89a\x08\x00\x08\x00\x00\x00\x00;"},
        {"empty TGA", "img/a.tga", ""},
    };
    for (const Case& c : cases) {
        // Clearing img before each case leaves a single file for the extension search on "img/a"
        // to find.
        std::filesystem::remove_all("img");
        TempFolder::Write(c.file, c.bytes);
        TempFolder::Write(
            "data/data.xml",
            Manifest("<Resources id=\"G\"><Image id=\"i\" path=\"img/a\"/></Resources>"));
        ResourceManager manager(nullptr);
        ASSERT_TRUE(manager.ParseManifest("data/data.xml")) << c.what;
        EXPECT_FALSE(manager.LoadGroup("G")) << c.what;
        // A file that is present but cannot be decoded produces exactly the text a missing file
        // would.
        EXPECT_EQ(manager.ErrorText(), "Failed to load image: img/a") << c.what;
        EXPECT_FALSE(manager.IsGroupLoaded("G")) << c.what;
    }
    SetPakInterface(previous);
}

} // namespace
