/*
 * Checks how ResourceManager reads a resource manifest into image, sound and font records filed
 * under the id of each Resources group, and how failures become one error text with line and file.
 * It also checks how groups load whole or one resource at a time, unload again, and answer
 * lookups. Manifests are written to files through TempFolder or parsed straight from a buffer. The
 * ManagerTest fixture installs its own PakInterface for the test's lifetime and gives the manager
 * a FakeSounds, whose maps record sample loads, levels, pans and frees. CountingManager collects
 * the id of each resource the manager reports as loaded, which shows both the load order and which
 * records are skipped.
 */
#include "resources/manager/ResourceManager.h"

#include "audio/SoundManager.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"

#include "resources/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Tovo;
using TovoTest::TempFolder;

namespace {

// Sample ids handed out in order; paths containing "missing" fail to load.
class FakeSounds : public SoundManager {
public:
    bool IsReady() override { return true; }
    // Answers -1 for every name, so only LoadSampleAt fills the loaded map.
    int LoadSampleByName(const std::string&) override { return -1; }
    // Any path containing "missing" fails; otherwise the id is recorded with its path, which marks
    // the id as taken.
    bool LoadSampleAt(int id, const std::string& path) override {
        if (path.find("missing") != std::string::npos)
            return false;
        loaded[id] = path;
        return true;
    }
    // Frees are logged even for ids not in loaded, so a test can count how often one id was freed.
    void FreeSample(int id) override {
        loaded.erase(id);
        freed.push_back(id);
    }
    void SetMasterLevel(double) override {}
    // Entries exist only for ids the manager set a level for; a sound without a volume attribute
    // leaves none.
    bool SetSampleLevel(int id, double level) override {
        levels[id] = level;
        return true;
    }
    bool SetSamplePan(int id, int pan) override {
        pans[id] = pan;
        return true;
    }
    SoundInstance* CreatePlayer(int) override { return nullptr; }
    void FreeAllSamples() override { loaded.clear(); }
    void FreeAllPlayers() override {}
    double GetMixerLevel() override { return 1.0; }
    void SetMixerLevel(double) override {}
    void Idle() override {}
    void BindWindow(void*) override {}
    void StopAllPlayers() override {}
    // Returns the lowest id below capacity that is not loaded. With capacity 0 the loop never runs
    // and -1 comes back, which the manager reports as "Out of free sound ids".
    int FindFreeSampleId() override {
        for (int id = 0; id < capacity; ++id)
            if (!loaded.count(id))
                return id;
        return -1;
    }
    int CountSamples() override { return int(loaded.size()); }

    int capacity = 256;
    std::map<int, std::string> loaded;
    std::map<int, double> levels;
    std::map<int, int> pans;
    std::vector<int> freed;
};

// Counts the resources loaded.
class CountingManager : public ResourceManager {
public:
    CountingManager() : ResourceManager(nullptr) {}
    // Runs once for each resource loaded. The lists the tests expect leave out "!program"
    // resources, so those are never reported here.
    void ResourceLoaded(BaseRes* res) override { loadedIds.push_back(res->id); }
    std::vector<std::string> loadedIds;
};

std::string Manifest(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "\n</ResourceManifest>\n";
}

// The parent folder is created first, so nested paths such as img/ball.png can be written.
// ASSERT_TRUE returns only from this helper, so the calling test carries on after a failed write.
void WriteImage(const std::string& path, int w, int h, uint32_t pixel) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    ImageLib::Image image(w, h);
    std::fill(image.pixels.begin(), image.pixels.end(), pixel);
    ASSERT_TRUE(WritePng(path, image));
}

// C++ builds members in declaration order: the TempFolder, then the PakInterface the constructor
// installs, then FakeSounds, then the manager that is given it.
class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() {
        mPrevious = SetPakInterface(&pak);
        manager.SetSoundManager(&sounds);
    }
    ~ManagerTest() override { SetPakInterface(mPrevious); }

    // Each call overwrites data/data.xml, so a test works with one manifest at a time.
    bool Parse(const std::string& body) {
        TempFolder::Write("data/data.xml", Manifest(body));
        return manager.ParseManifest("data/data.xml");
    }

    // Throws when the id is not loaded, and gives nullptr when the image held is not a
    // MemoryImage.
    MemoryImage* Image(const std::string& id) {
        return dynamic_cast<MemoryImage*>(manager.GetImageOrThrow(id).GetImage());
    }

    TempFolder folder;
    PakInterface pak;
    PakInterfaceBase* mPrevious = nullptr;
    FakeSounds sounds;
    CountingManager manager;
};

} // namespace

// Each case parses from a buffer named "m.xml" into a fresh manager. The expected text is
// "<message> on Line N in File 'm.xml'", and an empty expected text means the parse must succeed.
TEST(ManifestErrors, FirstFailureWithLineAndFile) {
    const std::string file = " in File 'm.xml'";
    const struct Case {
        const char* what;
        std::string doc;
        std::string error; // empty: parses
    } cases[] = {
        {"valid", Manifest("<Resources id=\"G\"><Image path=\"a\"/></Resources>"), ""},
        {"child element",
         Manifest(
             "<Resources id=\"G\">\n<Image path=\"a\"><Image path=\"b\"/></Image>\n</Resources>"),
         "Unexpected element found. on Line 4" + file},
        {"redefinition",
         Manifest(
             "<Resources id=\"G\">\n<Image path=\"a\"/>\n<Image path=\"x/a.png\"/>\n</Resources>"),
         "Resource already defined. on Line 5" + file},
        {"same id in two groups",
         Manifest("<Resources id=\"G\"><Sound id=\"S\" path=\"a\"/></Resources>\n<Resources "
                  "id=\"H\"><Sound id=\"S\" path=\"b\"/></Resources>"),
         "Resource already defined. on Line 4" + file},
        {"one id may name an image and a sound",
         Manifest("<Resources id=\"G\"><Image id=\"X\" path=\"a\"/><Sound id=\"X\" "
                  "path=\"a\"/></Resources>"),
         ""},
        {"no path", Manifest("<Resources id=\"G\">\n<Image id=\"a\" path=\"\"/></Resources>"),
         "No path specified. on Line 4" + file},
        {"bad anim",
         Manifest("<Resources id=\"G\"><Image path=\"a\" anim=\"bounce\"/></Resources>"),
         "Invalid animation type. on Line 3" + file},
        {"anim any case",
         Manifest("<Resources id=\"G\"><Image path=\"a\" anim=\"PingPong\"/></Resources>"), ""},
        {"huge ping-pong grid",
         Manifest("<Resources id=\"G\"><Image path=\"a\" rows=\"2000000000\" "
                  "anim=\"pingpong\"/></Resources>"),
         "Too many animation frames: 2000000000 on Line 3" + file},
        {"huge looping grid with an end delay",
         Manifest("<Resources id=\"G\"><Image path=\"a\" cols=\"2147483647\" anim=\"loop\" "
                  "enddelay=\"5\"/></Resources>"),
         "Too many animation frames: 2147483647 on Line 3" + file},
        {"largest animated grid",
         Manifest("<Resources id=\"G\"><Image path=\"a\" rows=\"65536\" "
                  "anim=\"pingpong\" framedelay=\"2147483647\"/></Resources>"),
         ""},
        {"huge grid without animation",
         Manifest("<Resources id=\"G\"><Image path=\"a\" rows=\"2000000000\"/></Resources>"), ""},
        {"sys font without size",
         Manifest("<Resources id=\"G\"><Font path=\"!sys:Arial\"/></Resources>"),
         "SysFont needs point size on Line 3" + file},
        {"sys font size 0",
         Manifest("<Resources id=\"G\"><Font path=\"!sys:Arial\" size=\"0\"/></Resources>"),
         "SysFont needs point size on Line 3" + file},
        {"unknown element", Manifest("<Resources id=\"G\"><Music path=\"a\"/></Resources>"),
         "Invalid Section 'Music' on Line 3" + file},
        {"unknown group element", Manifest("<Group id=\"G\"></Group>"),
         "Invalid Section 'Group' on Line 3" + file},
        {"text in a group", Manifest("<Resources id=\"G\"> stray  words </Resources>"),
         "Element Not Expected 'stray words' on Line 3" + file},
        {"text at group level", Manifest("stray"), "Element Not Expected 'stray' on Line 4" + file},
        {"group without id", Manifest("<Resources>\n</Resources>"),
         "No id specified. on Line 3" + file},
        {"wrong root", "<Manifest/>", "Expecting ResourceManifest tag on Line 1" + file},
        {"empty document", "", "Expecting ResourceManifest tag on Line 1" + file},
        {"reader error", Manifest("<Resources id=\"G\">\n</Image>"),
         "End 'Image' Doesn't Match Start 'Resources' on Line 4" + file},
        {"document cut inside a group", "<ResourceManifest><Resources id=\"G\"><Image path=\"a\"/>",
         "Unexpected End of File on Line 1" + file},
        {"first failure wins", Manifest("<Resources id=\"G\"><Image path=\"\"/><Bad/></Resources>"),
         "No path specified. on Line 3" + file},
    };
    for (const Case& c : cases) {
        ResourceManager manager(nullptr);
        bool ok = manager.ParseManifestBuffer(c.doc.data(), c.doc.size(), "m.xml");
        EXPECT_EQ(ok, c.error.empty()) << c.what;
        EXPECT_EQ(manager.ErrorText(), c.error) << c.what;
        // Failed() is true exactly when an error text is set.
        EXPECT_EQ(manager.Failed(), !c.error.empty()) << c.what;
    }
}

TEST(ManifestErrors, MissingFile) {
    TempFolder folder;
    ResourceManager manager(nullptr);
    EXPECT_FALSE(manager.ParseManifest("data/none.xml"));
    // A missing manifest file gets the path in the text, but no line or file suffix.
    EXPECT_EQ(manager.ErrorText(), "Resource file not found: data/none.xml");
}

// "logo" comes before any SetDefaults and keeps its own id and path. After that, "images\" becomes
// the folder "images/" and "IMAGE_" goes before each id. For example, "sub/Boat.Big.png" gives id
// "IMAGE_Boat.Big" (only the last extension dropped) and path "images/sub/Boat.Big.png". A
// "!program" path gets no folder, but its explicit id still gets the prefix.
TEST_F(ManagerTest, DefaultsPrefixPathsAndIds) {
    ASSERT_TRUE(Parse(R"(<Resources id="Loading">
  <Image id="logo" path="logo"/>
  <SetDefaults path="images\" idprefix="IMAGE_"/>
  <Image path="button"/>
  <Image path="sub/Boat.Big.png"/>
  <Image id="X" path="!program"/>
</Resources>
<Resources id="Game">
  <Sound path="click"/>
  <SetDefaults path="" idprefix="SND/"/>
  <Sound path="sounds/ding.ogg"/>
</Resources>)"))
        << manager.ErrorText();
    struct Expect {
        const char* id;
        const char* path;
        const char* group;
    } images[] = {
        {"logo", "logo", "Loading"},
        {"IMAGE_button", "images/button", "Loading"},
        {"IMAGE_Boat.Big", "images/sub/Boat.Big.png", "Loading"},
        {"IMAGE_X", "!program", "Loading"},
    };
    for (const Expect& e : images) {
        auto* res = manager.FindImageRes(e.id);
        ASSERT_NE(res, nullptr) << e.id;
        EXPECT_EQ(res->path, e.path);
        EXPECT_EQ(res->group, e.group);
    }
    EXPECT_TRUE(manager.FindImageRes("IMAGE_X")->fromProgram);
    // Defaults carry over into the next group; an empty path clears the prefix.
    ASSERT_NE(manager.FindSoundRes("IMAGE_click"), nullptr);
    // Game has no SetDefaults before "click", so the Loading group's folder and prefix still apply
    // to it.
    EXPECT_EQ(manager.FindSoundRes("IMAGE_click")->path, "images/click");
    // After SetDefaults with an empty path, "sounds/ding.ogg" stays as written, and the prefix
    // "SND/" yields "SNDding" with no slash.
    ASSERT_NE(manager.FindSoundRes("SNDding"), nullptr);
    EXPECT_EQ(manager.FindSoundRes("SNDding")->path, "sounds/ding.ogg");
    // The count includes the !program image: logo, button, Boat.Big and X make 4.
    EXPECT_EQ(manager.GroupResources("Loading")->size(), 4u);
    EXPECT_EQ(manager.GroupResources("Game")->size(), 2u);
}

TEST_F(ManagerTest, ImageAttributes) {
    ASSERT_TRUE(Parse(R"(<Resources id="G">
  <Image id="plain" path="p"/>
  <Image id="flags" path="p" nopal a4r4g4b4 a8r8g8b8 minsubdivide ddsurface nobits noalpha
         alphaimage="pa" alphagrid="pg" alphacolor="FF8000" variant="v" rows="2" cols="3"/>
  <Image id="loop" path="p" cols="4" anim="LOOP" framedelay="7" perframedelay="1, 2,3"
         framemap="3,2,1,0"/>
  <Image id="pp" path="p" rows="3" anim="pingpong" begindelay="9" enddelay="8"/>
  <Image id="zero" path="p" rows="0" cols="-2"/>
</Resources>)"))
        << manager.ErrorText();
    // An image with no attributes is palettized, has alpha colour 0xFFFFFF and no animation.
    auto* plain = manager.FindImageRes("plain");
    EXPECT_TRUE(plain->palettize);
    EXPECT_FALSE(plain->a4r4g4b4 || plain->a8r8g8b8 || plain->minsubdivide || plain->ddsurface ||
                 plain->purgePixels);
    EXPECT_EQ(plain->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(plain->animation.kind, ImageAnimation::None);

    auto* flags = manager.FindImageRes("flags");
    // Flag attributes are bare names with no value; "nopal" turns palettize off, and "FF8000" is
    // read as a hex colour.
    EXPECT_FALSE(flags->palettize);
    EXPECT_TRUE(flags->a4r4g4b4 && flags->a8r8g8b8 && flags->minsubdivide && flags->ddsurface &&
                flags->purgePixels);
    EXPECT_EQ(flags->alphaImage, "pa");
    EXPECT_EQ(flags->alphaGridImage, "pg");
    EXPECT_EQ(flags->alphaColor, 0xFF8000u);
    EXPECT_EQ(flags->variant, "v");
    EXPECT_EQ(flags->rows, 2);
    EXPECT_EQ(flags->columns, 3);
    // "noalpha" has no field of its own but is kept in the raw attribute map.
    EXPECT_EQ(flags->attributes.count("noalpha"), 1u);

    auto* loop = manager.FindImageRes("loop");
    // The anim value is matched in any case, so "LOOP" gives kind 3. Spaces after the commas in
    // "1, 2,3" are accepted, and frameCount comes from the 4 columns.
    EXPECT_EQ(loop->animation.kind, 3);
    EXPECT_EQ(loop->animation.frameDelay, 7);
    ASSERT_GE(loop->animation.perFrameDelay.size(), 3u);
    EXPECT_EQ(loop->animation.perFrameDelay[2], 3);
    EXPECT_EQ(loop->animation.frameMap, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(loop->animation.frameCount, 4);

    auto* pp = manager.FindImageRes("pp");
    EXPECT_EQ(pp->animation.kind, 2);
    // With 3 rows, ping-pong runs forward and then back without repeating either end: 0,1,2,1.
    // begindelay becomes the first per-frame delay and enddelay the last.
    EXPECT_EQ(pp->animation.frameMap, (std::vector<int32_t>{0, 1, 2, 1}));
    ASSERT_FALSE(pp->animation.perFrameDelay.empty());
    EXPECT_EQ(pp->animation.perFrameDelay.front(), 9);
    EXPECT_EQ(pp->animation.perFrameDelay.back(), 8);

    auto* zero = manager.FindImageRes("zero");
    // rows 0 and cols -2 are both raised to 1.
    EXPECT_EQ(zero->rows, 1);
    EXPECT_EQ(zero->columns, 1);
}

// With allowRedefinition, the second x replaces the first record's attributes. The path becomes
// "two", rows returns to 1 because the second definition leaves it out, and nopal turns palettize
// off. The record stays in group A, and B receives nothing.
TEST_F(ManagerTest, AllowedRedefinitionUpdatesTheFirstRecord) {
    manager.allowRedefinition = true;
    ASSERT_TRUE(Parse(R"(<Resources id="A"><Image id="x" path="one" rows="2"/></Resources>
<Resources id="B"><Image id="x" path="two" nopal/></Resources>)"))
        << manager.ErrorText();
    auto* res = manager.FindImageRes("x");
    EXPECT_EQ(res->path, "two");
    EXPECT_EQ(res->group, "A");
    EXPECT_EQ(res->rows, 1);
    EXPECT_FALSE(res->palettize);
    EXPECT_EQ(manager.GroupResources("A")->size(), 1u);
    EXPECT_TRUE(manager.GroupResources("B")->empty());
}

// Traces: ball 0xFF102030 with alpha image 0xFF000080 becomes 0x80102030, taking its alpha from
// the alpha image's low byte. The 4x2 sheet in a 2x2 grid has 2x1 cells, and each cell takes alpha
// 0x40 from the 2x1 grid image. Only "_mask.png" exists, so "mask" comes out as alpha 0xC0 on
// colour 0x00FF00.
TEST_F(ManagerTest, LoadsImagesWithAlphaImagesAndGrids) {
    WriteImage("img/ball.png", 4, 2, 0xFF102030);
    WriteImage("img/ball_a.png", 4, 2, 0xFF000080);
    WriteImage("img/sheet.png", 4, 2, 0xFF405060);
    WriteImage("img/cell.png", 2, 1, 0xFF000040);
    WriteImage("img/_mask.png", 3, 1, 0xFF0000C0); // an alpha image alone
    ASSERT_TRUE(Parse(R"(<Resources id="G">
  <SetDefaults path="img" idprefix="IMG_"/>
  <Image path="ball" alphaimage="ball_a" nopal/>
  <Image path="sheet" alphagrid="cell" rows="2" cols="2" a8r8g8b8 minsubdivide anim="once"/>
  <Image path="mask" alphacolor="00FF00" nopal/>
  <Image path="few"/>
</Resources>)"))
        << manager.ErrorText();
    // Written after parsing, because parsing does not read image files.
    WriteImage("img/few.png", 2, 2, 0xFF111111);
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.ErrorText();
    EXPECT_TRUE(manager.IsGroupLoaded("G"));

    MemoryImage* ball = Image("IMG_ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->Pixels()[0], 0x80102030u);
    EXPECT_TRUE(ball->HasAlpha);

    MemoryImage* sheet = Image("IMG_sheet");
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sheet->Pixels()[i], 0x40405060u) << i;
    EXPECT_EQ(sheet->rows, 2);
    EXPECT_EQ(sheet->columns, 2);
    // a8r8g8b8 and minsubdivide together give hints 0x9.
    EXPECT_EQ(sheet->textureHints, (1u << 3) | 1u);
    ASSERT_TRUE(sheet->animation);
    EXPECT_EQ(sheet->animation->kind, ImageAnimation::Once);

    MemoryImage* mask = Image("IMG_mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Pixels()[0], 0xC000FF00u);
    // The alphacolor given to "mask" is not left as the global image alpha colour once loading is
    // done.
    EXPECT_EQ(GetImageAlphaColor(), 0xFFFFFFu);

    // A two-colour image is held in palette form unless "nopal" is given.
    EXPECT_NE(Image("IMG_few")->palette, nullptr);
    // ball was declared with nopal, so it has no palette.
    EXPECT_EQ(ball->palette, nullptr);
}

// a.png is 4x4 and small.png 2x2. As an alpha image the sizes simply differ; as an alpha grid with
// 4 rows, each cell of a is 4x1 and cannot match 2x2.
TEST_F(ManagerTest, ImageLoadFailures) {
    WriteImage("a.png", 4, 4, 0xFF000000);
    WriteImage("small.png", 2, 2, 0xFF000000);
    const struct Case {
        const char* what;
        std::string image;
        std::string error;
    } cases[] = {
        {"missing", R"(<Image id="i" path="gone"/>)", "Failed to load image: gone"},
        {"missing alpha", R"(<Image id="i" path="a" alphaimage="gone"/>)",
         "Failed to load image: gone"},
        {"alpha size", R"(<Image id="i" path="a" alphaimage="small"/>)",
         "AlphaImage size mismatch between a and small"},
        {"grid size", R"(<Image id="i" path="a" alphagrid="small" rows="4"/>)",
         "GridAlphaImage size mismatch between a and small"},
    };
    for (const Case& c : cases) {
        CountingManager local;
        TempFolder::Write("m.xml", Manifest("<Resources id=\"G\">" + c.image + "</Resources>"));
        ASSERT_TRUE(local.ParseManifest("m.xml")) << c.what;
        EXPECT_FALSE(local.LoadGroup("G")) << c.what;
        EXPECT_EQ(local.ErrorText(), c.error) << c.what;
        EXPECT_FALSE(local.IsGroupLoaded("G")) << c.what;
        // A group that failed to load leaves its image unreachable, even though it was defined.
        EXPECT_THROW(local.GetImageOrThrow("i"), ResourceManagerException) << c.what;
    }
}

// G holds six records, two of them "!program", so stepping loads the other four in manifest order.
// LoadNextInGroup returns false after the last one.
TEST_F(ManagerTest, GroupsLoadOnceStepByStepAndCanBeDeleted) {
    WriteImage("a.png", 1, 1, 0xFF000000);
    WriteImage("b.png", 1, 1, 0xFF000000);
    ASSERT_TRUE(Parse(R"(<Resources id="G">
  <Image path="a"/><Sound path="s1" volume="0.5" pan="-300"/><Image path="!program" id="p"/>
  <Sound path="s2"/><Sound path="!program" id="ps"/><Image path="b"/>
</Resources>
<Resources id="H"><Sound path="s3"/></Resources>)"))
        << manager.ErrorText();
    EXPECT_EQ(manager.CountSounds("G"), 2);
    EXPECT_EQ(manager.CountSounds("H"), 1);
    EXPECT_EQ(manager.CountSounds(""), 4);

    manager.StartLoading("G");
    int steps = 0;
    while (manager.LoadNextInGroup())
        ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(manager.loadedIds, (std::vector<std::string>{"a", "s1", "s2", "b"}));
    // The volume 0.5 and pan -300 reach the sound manager under the sample's own id.
    EXPECT_EQ(sounds.levels.at(manager.GetSoundOrThrow("s1")), 0.5);
    EXPECT_EQ(sounds.pans.at(manager.GetSoundOrThrow("s1")), -300);
    EXPECT_EQ(sounds.levels.count(manager.GetSoundOrThrow("s2")), 0u);

    // Loading again loads nothing.
    ASSERT_TRUE(manager.LoadGroup("G"));
    // G is already loaded, so LoadGroup succeeds without any new ResourceLoaded call.
    EXPECT_EQ(manager.loadedIds.size(), 4u);

    const int s1 = manager.GetSoundOrThrow("s1");
    manager.DeleteGroup("G");
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    // DeleteGroup frees the sample exactly once and makes G's resources unreachable. Reloading
    // then loads all four again, which gives 4+4=8 ids.
    EXPECT_EQ(std::count(sounds.freed.begin(), sounds.freed.end(), s1), 1);
    EXPECT_THROW(manager.GetImageOrThrow("a"), ResourceManagerException);
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.ErrorText();
    EXPECT_EQ(manager.loadedIds.size(), 8u);
    EXPECT_NO_THROW(manager.GetImageOrThrow("a"));
}

TEST_F(ManagerTest, SoundLoadFailures) {
    ASSERT_TRUE(Parse(R"(<Resources id="G"><Sound id="m" path="missing"/></Resources>
<Resources id="H"><Sound id="ok" path="fine"/></Resources>)"));
    // "missing" fails inside FakeSounds and the whole group fails with it.
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.ErrorText(), "Failed to load sound: missing");
    // A new load clears the old failure.
    EXPECT_TRUE(manager.LoadGroup("H")) << manager.ErrorText();
    // With capacity 0 no sample id is free. H is deleted first, so LoadGroup really loads again
    // instead of finding H already loaded.
    sounds.capacity = 0;
    manager.DeleteGroup("H");
    EXPECT_FALSE(manager.LoadGroup("H"));
    EXPECT_EQ(manager.ErrorText(), "Out of free sound ids");
}

// Program resources that nothing has supplied throw just like undefined ids, and so does an
// unloaded file image.
TEST_F(ManagerTest, LookupsThrowForMissingResources) {
    ASSERT_TRUE(Parse(R"(<Resources id="G">
  <Image id="img" path="!program"/><Sound id="snd" path="!program"/><Font id="fnt" path="!program"/>
  <Image id="unloaded" path="u"/>
</Resources>)"));
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string error;
    } cases[] = {
        {"image never defined", [&] { manager.GetImageOrThrow("nope"); },
         "Image resource not found: nope"},
        {"image not loaded", [&] { manager.GetImageOrThrow("unloaded"); },
         "Image resource not found: unloaded"},
        {"program image", [&] { manager.GetImageOrThrow("img"); }, "Image resource not found: img"},
        {"sound", [&] { manager.GetSoundOrThrow("nope"); }, "Sound resource not found: nope"},
        {"font", [&] { manager.GetFontOrThrow("fnt"); }, "Font resource not found: fnt"},
    };
    for (const Case& c : cases) {
        manager.StartLoading("none"); // clears the error
        try {
            c.call();
            ADD_FAILURE() << c.what << " did not throw";
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.what;
            // The thrown text is also left as the manager's error text.
            EXPECT_EQ(manager.ErrorText(), c.error) << c.what;
        }
    }
    manager.StartLoading("none");
    // The flag turns only the program-resource misses into empty results, without setting Failed;
    // the unloaded ordinary image still throws.
    manager.allowMissingProgramResources = true;
    EXPECT_FALSE(manager.GetImageOrThrow("img"));
    EXPECT_EQ(manager.GetSoundOrThrow("snd"), -1);
    EXPECT_EQ(manager.GetFontOrThrow("fnt"), nullptr);
    EXPECT_FALSE(manager.Failed());
    EXPECT_THROW(manager.GetImageOrThrow("unloaded"), ResourceManagerException);
}

// "!sys:" fonts need a size and take bare style flags, and tags are kept as written, spaces
// included.
TEST_F(ManagerTest, FontsThroughTheFontLoader) {
    ASSERT_TRUE(Parse(R"(<Resources id="G">
  <Font id="sys" path="!sys:DejaVu Sans" size="12" bold shadow/>
  <Font id="copy" path="!ref:sys"/>
</Resources>
<Resources id="Bad"><Font id="ref" path="!ref:none"/></Resources>
<Resources id="Bad2"><Font id="desc" path="fonts/missing.txt" tags="a, b"/></Resources>)"))
        << manager.ErrorText();
    auto* sys = manager.FindFontRes("sys");
    EXPECT_TRUE(sys->isSystemFont);
    EXPECT_EQ(sys->pointSize, 12);
    EXPECT_TRUE(sys->bold && sys->shadow && !sys->italic && !sys->underline);
    EXPECT_EQ(manager.FindFontRes("desc")->tags, "a, b");

    ASSERT_TRUE(manager.LoadGroup("G")) << manager.ErrorText();
    Font* font = manager.GetFontOrThrow("sys");
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->Height(), 0);
    // "!ref:sys" gives a Font object of its own, not sys's pointer. FindFont and GetFontOrThrow
    // return the same pointer for the same id.
    EXPECT_NE(manager.GetFontOrThrow("copy"), font);
    EXPECT_EQ(manager.FindFont("copy"), manager.GetFontOrThrow("copy"));

    // A reference to an undefined font and a missing font file both pass parsing and fail only
    // when their group loads.
    EXPECT_FALSE(manager.LoadGroup("Bad"));
    EXPECT_EQ(manager.ErrorText(), "Ref font not found: none");
    EXPECT_FALSE(manager.LoadGroup("Bad2"));
    EXPECT_EQ(manager.ErrorText(), "Failed to load font: fonts/missing.txt");
}
