/*
 * Checks the scene archive: opening an archive and text table built in memory, loading named
 * entries into a flat Scene in pre-order with parent pointers, the image table with lazy, counted
 * loading and preloading, text lookup, rejection of damaged data, and reading the game settings
 * entry. The fixture installs a fake image loader that records requests and messages and fails
 * paths listed as missing. TearDown frees the scene before closing the archive so sprite releases
 * still reach its image entries, then detaches loader, sink and preload bar.
 */
#include "SceneTestUtil.h"

#include "app/TovoAppBase.h"
#include "graphics/Image.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "scene/GameSettings.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tovo;
using namespace Tovo::Test;

namespace {

class SceneArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { images.Install(TheSceneArchive()); }
    void TearDown() override {
        FreeScene(scene);
        CloseSceneArchive();
        TheSceneArchive().SetImageLoader(nullptr);
        TheSceneArchive().SetMessageSink(nullptr);
        SetPreloadProgressBar(nullptr);
    }

    bool Open(const ArchiveBytes& bytes) {
        return TheSceneArchive().OpenFromMemory(bytes.archive, bytes.texts);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& o : scene) {
            names.push_back(o->name);
        }
        return names;
    }

    FakeImages images;
    Scene scene;
};

// Entry names match whole and with their case.
TEST_F(SceneArchiveTest, EntryNamesMatchExactlyNotByPrefix) {
    ASSERT_TRUE(Open(BuildArchive({Rec("mnMain", 1), Rec("mnMainMenu", 1)}, {}, {})));
    EXPECT_TRUE(SceneExists("mnMain"));
    EXPECT_TRUE(SceneExists("mnMainMenu"));
    EXPECT_FALSE(SceneExists("mnMainM"));
    EXPECT_FALSE(SceneExists("mnmain"));
    ASSERT_TRUE(LoadScene("mnMainMenu", scene));
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0]->name, "mnMainMenu");
    // A failed load leaves the scene as it was.
    EXPECT_FALSE(LoadScene("mnMai", scene));
    EXPECT_EQ(scene.size(), 1u);
}

TEST_F(SceneArchiveTest, SettingsEntryYieldsOneObjectWithoutItsChildren) {
    // "768x" parses as 768 by the leading-number rule.
    ArchiveRecord main =
        Rec("Main", 0, {{"_iXRes", "1024"}, {"_iYRes", "768x"}, {"_sNameGame", "Tovo"}},
            {Rec("a", 3), Rec("b", 3)});
    ASSERT_TRUE(Open(BuildArchive({main}, {}, {})));
    ASSERT_TRUE(LoadScene("Main", scene));
    // A type-0 entry becomes one sObjMain; its children are not loaded.
    ASSERT_EQ(scene.size(), 1u);
    auto* settings = dynamic_cast<sObjMain*>(scene[0].get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->xRes, 1024);
    EXPECT_EQ(settings->yRes, 768);
    EXPECT_EQ(settings->gameName, "Tovo");
    EXPECT_EQ(settings->parent, nullptr);
}

TEST_F(SceneArchiveTest, TreeIsLoadedInPreOrderWithParents) {
    ArchiveRecord tree =
        Rec("root", 1, {}, {Rec("first", 1, {}, {Rec("grandchild", 3)}), Rec("second", 3)});
    ASSERT_TRUE(Open(BuildArchive({tree}, {}, {})));
    ASSERT_TRUE(LoadScene("root", scene));
    // Pre-order: each record comes before its children, and the first subtree is complete before
    // the second starts.
    EXPECT_EQ(Names(), (std::vector<std::string>{"root", "first", "grandchild", "second"}));
    EXPECT_EQ(scene[0]->parent, nullptr);
    EXPECT_EQ(scene[1]->parent, scene[0].get());
    EXPECT_EQ(scene[2]->parent, scene[1].get());
    EXPECT_EQ(scene[3]->parent, scene[0].get());
    // The class follows the stored type code, which the object keeps.
    EXPECT_EQ(scene[2]->typeCode, 3);
    EXPECT_NE(dynamic_cast<sObjSprite*>(scene[2].get()), nullptr);
}

TEST_F(SceneArchiveTest, QuadAndPropertiesAreCopiedInFileOrderWithDuplicates) {
    ObjQuad q = {1.5f, 2.25f, 100.0f, 2.0f, 101.0f, 50.0f, -3.0f, 49.5f};
    ASSERT_TRUE(Open(BuildArchive(
        {Rec("s", 3, {{"_iAlph", "10"}, {"_x", ""}, {"_iAlph", "200"}}, {}, q)}, {}, {})));
    ASSERT_TRUE(LoadScene("s", scene));
    EXPECT_EQ(scene[0]->quad, q);
    ASSERT_EQ(scene[0]->properties.size(), 3u);
    // Load applies keys in order so the last _iAlph sets alpha, while GetProperty returns the
    // first match; a prefix of a key matches nothing.
    EXPECT_EQ(scene[0]->alpha, 200); // the later key wins
    EXPECT_EQ(GetProperty(*scene[0], "_iAlph"), "10");
    EXPECT_EQ(GetProperty(*scene[0], "_iAlp"), "");
}

TEST(ImageLoadNameTest, StripsOnlyTheLastExtension) {
    // The text after the last '.' anywhere in the path is dropped, even inside a folder name:
    // "data\\img.old\\pic" gives "data\\img".
    const std::pair<const char*, const char*> cases[] = {
        {"data\\img\\pic.png", "data\\img\\pic"},
        {"data\\img.old\\pic.png", "data\\img.old\\pic"},
        {"data\\img.old\\pic", "data\\img"},
        {"noext", "noext"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(ImageLoadName(path), name) << path;
    }
}

TEST_F(SceneArchiveTest, ImagesLoadLazilyAndMissingKeysInherit) {
    // The second record has no column, row or preload keys and takes them from the record before
    // it.
    std::vector<std::vector<Property>> table = {
        ImageRecord("a", "data\\img.old\\a.png", "0", 4, 2),
        {{"key", "b"}, {"path", "data\\b.jpg"}, {"x", "1"}, {"y", "1"}, {"z", "1"}},
    };
    images.sizes["data\\img.old\\a"] = {400, 100};
    ASSERT_TRUE(Open(BuildArchive({Rec("r", 1)}, table, {})));
    const auto& entries = TheSceneArchive().Images();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].columns, 4); // kept from the previous record
    EXPECT_EQ(entries[1].rows, 2);
    EXPECT_FALSE(entries[1].preload);
    // Opening loads nothing.
    EXPECT_TRUE(images.requested.empty());

    Image* a = GetImageByKey("a");
    ASSERT_NE(a, nullptr);
    // The first lookup loads the path without its extension and applies the record's columns and
    // rows.
    EXPECT_EQ(images.requested, std::vector<std::string>{"data\\img.old\\a"});
    EXPECT_EQ(a->columns, 4);
    EXPECT_EQ(a->rows, 2);
    // Later lookups return the same image without a new request, and an unknown key requests
    // nothing.
    EXPECT_EQ(GetImageByKey("a"), a);
    EXPECT_EQ(images.requested.size(), 1u);
    EXPECT_EQ(GetImageByKey("nope"), nullptr);
    EXPECT_EQ(images.requested.size(), 1u);
}

TEST_F(SceneArchiveTest, UnloadableImageShowsNotFoundAndGivesNone) {
    images.missing = {"data\\gone"};
    ASSERT_TRUE(Open(BuildArchive({Rec("r", 1)}, {ImageRecord("g", "data\\gone.png", "0")}, {})));
    EXPECT_EQ(GetImageByKey("g"), nullptr);
    ASSERT_EQ(images.messages.size(), 1u);
    // The message pairs "Not Found Item!" with the record's full path, extension included.
    EXPECT_EQ(images.messages[0].first, "Not Found Item!");
    EXPECT_EQ(images.messages[0].second, "data\\gone.png");
}

TEST_F(SceneArchiveTest, ReleaseKeepsPreloadedAndStillHeldImages) {
    ASSERT_TRUE(Open(BuildArchive(
        {Rec("r", 1)}, {ImageRecord("pre", "p.png", "1"), ImageRecord("lazy", "l.png", "0")}, {})));
    Image* pre = GetImageByKey("pre");
    // A preloaded image stays loaded through a release and needs no new request.
    ReleaseImageByKey("pre");
    EXPECT_EQ(GetImageByKey("pre"), pre);
    EXPECT_EQ(images.requested.size(), 1u);

    // Two holders of a lazy image: the first release must not free it.
    GetImageByKey("lazy");
    GetImageByKey("lazy");
    // Each lookup adds a holder; the image is freed only when the last holder releases it.
    ReleaseImageByKey("lazy");
    EXPECT_NE(TheSceneArchive().Images()[1].image, nullptr);
    ReleaseImageByKey("lazy");
    EXPECT_EQ(TheSceneArchive().Images()[1].image, nullptr);
    GetImageByKey("lazy");
    // Requests: pre, lazy, then lazy again.
    EXPECT_EQ(images.requested.size(), 3u); // loaded again after the last release
}

TEST_F(SceneArchiveTest, FreeSceneReleasesSpriteImages) {
    ASSERT_TRUE(Open(BuildArchive({Rec("r", 3, {{"_keyImg", "lazy"}})},
                                  {ImageRecord("lazy", "l.png", "0")}, {})));
    ASSERT_TRUE(LoadScene("r", scene));
    EXPECT_NE(TheSceneArchive().Images()[0].image, nullptr);
    // Freeing the scene empties it and releases the image its sprite took on load.
    FreeScene(scene);
    EXPECT_TRUE(scene.empty());
    EXPECT_EQ(TheSceneArchive().Images()[0].image, nullptr);
}

TEST_F(SceneArchiveTest, ObjectsReadingAnImageKeyTwiceHoldOnlyTheLastImage) {
    // Sprite, button, check box and progress bar: each key read again
    // replaces the image, and freeing the scene releases every image taken.
    const std::vector<std::pair<uint32_t, std::vector<Property>>> objects = {
        {3, {{"_keyImg", "a"}, {"_keyImg", "b"}}},
        {4, {{"_keyImg", "a"}, {"_keyImg", "b"}}},
        {11, {{"_keyImg", "b"}, {"_keyImg", "a"}, {"_keyImg", "nothing"}}},
        {6,
         {{"_keyImg", "a"},
          {"_keyImgBack", "b"},
          {"_keyImgCenter", "a"},
          {"_keyImg", "b"},
          {"_keyImgBack", "a"},
          {"_keyImgCenter", "b"}}},
    };
    // Each pass opens a fresh archive and closes it at the end, so the check sees only that pass's
    // images.
    for (const auto& [type, properties] : objects) {
        ASSERT_TRUE(Open(
            BuildArchive({Rec("r", type, properties)},
                         {ImageRecord("a", "a.png", "0"), ImageRecord("b", "b.png", "0")}, {})));
        ASSERT_TRUE(LoadScene("r", scene));
        FreeScene(scene);
        for (const ImageEntry& entry : TheSceneArchive().Images()) {
            EXPECT_EQ(entry.users, 0) << "type " << type << " key " << entry.key;
            EXPECT_EQ(entry.image, nullptr) << "type " << type << " key " << entry.key;
        }
        CloseSceneArchive();
    }
}

TEST_F(SceneArchiveTest, WithoutASinkMessagesReachThePlayer) {
    // The game's own sink: a message box (logged, never blocking headless),
    // with the cp1251 path shown as UTF-8.
    TheSceneArchive().SetMessageSink(nullptr);
    // The handler answers IDOK so nothing waits for a user.
    std::vector<std::pair<std::string, std::string>> boxes;
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, int, void*) {
        boxes.emplace_back(text, caption);
        return IDOK;
    });
    images.missing = {"data\\\xB8\xEB\xEA\xE0"}; // "data\ёлка"
    ASSERT_TRUE(Open(
        BuildArchive({Rec("r", 1)}, {ImageRecord("g", "data\\\xB8\xEB\xEA\xE0.png", "0")}, {})));
    EXPECT_EQ(GetImageByKey("g"), nullptr);
    // The handler is removed before the asserts, while boxes, which it captures by reference,
    // still exists.
    SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Not Found Item!");
    // The caption is the path converted to UTF-8.
    EXPECT_EQ(boxes[0].second, "data\\\u0451\u043B\u043A\u0430.png");
}

class RecordingBar : public sObjProgress {
public:
    // Logs each value, then forwards it so the bar still updates.
    void SetValue(float v) override {
        values.push_back(v);
        sObjProgress::SetValue(v);
    }
    std::vector<float> values;
};

TEST_F(SceneArchiveTest, PreloadDrivesTheRegisteredBar) {
    images.missing = {"b"};
    ASSERT_TRUE(Open(BuildArchive({Rec("r", 1)},
                                  {ImageRecord("a", "a.png", "1"), ImageRecord("b", "b.png", "1"),
                                   ImageRecord("c", "c.png", "0"), ImageRecord("d", "d.png", "1")},
                                  {})));
    RecordingBar bar;
    SetPreloadProgressBar(&bar);
    // Four records share the range 0.5 to 1, 0.125 each; a record that is not preloaded still
    // moves the bar.
    PreloadImages(0.5f, 1.0f);
    EXPECT_EQ(bar.values, (std::vector<float>{0.625f, 0.75f, 0.875f, 1.0f}));
    // Only preload records are requested; the failed one reports under the caption "Error".
    EXPECT_EQ(images.requested, (std::vector<std::string>{"a", "b", "d"}));
    ASSERT_EQ(images.messages.size(), 1u);
    EXPECT_EQ(images.messages[0].first, "b - resource\n b.png - not found");
    EXPECT_EQ(images.messages[0].second, "Error");
    EXPECT_NE(TheSceneArchive().Images()[0].image, nullptr);
    EXPECT_EQ(TheSceneArchive().Images()[2].image, nullptr);
}

TEST_F(SceneArchiveTest, TextTable) {
    ArchiveBytes bytes = BuildArchive({Rec("r", 1)}, {}, {{"hello", "Hi"}, {"hello", "second"}});
    ASSERT_TRUE(Open(bytes));
    // With a duplicate key the first record wins; a prefix of a key finds nothing.
    EXPECT_EQ(GetText("hello"), "Hi");
    EXPECT_EQ(GetText("hell"), "");

    bytes.texts[8] = 20; // the first-record offset must be 16
    EXPECT_FALSE(Open(bytes));
    bytes.texts.clear();
    // An empty text table also fails the open.
    EXPECT_FALSE(Open(bytes));
}

// Damaged archives fail the open or the load and never read outside the data.
TEST_F(SceneArchiveTest, DamagedArchivesAreRejected) {
    const ArchiveBytes good = BuildArchive({Rec("root", 1, {{"k", "v"}}, {Rec("c", 3)})},
                                           {ImageRecord("a", "a", "0")}, {{"t", "x"}});
    // Takes a copy of the bytes, so good stays intact for the other cases.
    auto patch32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    // The directory's offset is at header byte 12; entry offset and size sit at directory + 24 and
    // + 28.
    const uint32_t directory = ReadU32(good.archive.data() + 12);
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        bool opens;
    };
    std::vector<Case> cases = {
        {"truncated header", std::vector<uint8_t>(good.archive.begin(), good.archive.begin() + 20),
         false},
        {"directory beyond the end", patch32(good.archive, 12, 0xFFFFFF00u), false},
        {"huge directory count", patch32(good.archive, 16, 0xFFFFFFFFu), false},
        {"no directory entries", patch32(good.archive, 16, 0), false},
        {"image table beyond the end", patch32(good.archive, 24, 0x7FFFFFFFu), false},
        {"image table too short for its records", patch32(good.archive, 24, 70), false},
        {"entry beyond the end", patch32(good.archive, directory + 24, 0xFFFFFFF0u), true},
        {"entry size beyond the end", patch32(good.archive, directory + 28, 0xFFFFFFF0u), true},
        {"entry cut inside the root", patch32(good.archive, directory + 28, 40), true},
        {"entry cut inside a child", patch32(good.archive, directory + 28, 64 + 6 + 10), true},
    };
    // Header damage fails the open; entry damage shows only when loading, which must then fail and
    // leave the scene empty.
    for (const Case& c : cases) {
        const bool opened = TheSceneArchive().OpenFromMemory(c.archive, good.texts);
        EXPECT_EQ(opened, c.opens) << c.what;
        if (opened) {
            EXPECT_FALSE(LoadScene("root", scene)) << c.what;
            EXPECT_TRUE(scene.empty()) << c.what;
        }
    }
    // The good archive still loads after all the damaged ones.
    ASSERT_TRUE(Open(good));
    EXPECT_TRUE(LoadScene("root", scene));
}

TEST_F(SceneArchiveTest, PropertyLengthsBeyondTheEntryFailTheLoad) {
    ArchiveBytes bytes = BuildArchive({Rec("root", 1, {{"_key", "value"}})}, {}, {});
    // The first property's value length sits right after the 64-byte header.
    const size_t at = kArchiveHeaderSize + kRecordHeaderSize + 2;
    bytes.archive[at] = 0xFF;
    bytes.archive[at + 1] = 0xFF;
    ASSERT_TRUE(Open(bytes));
    EXPECT_FALSE(LoadScene("root", scene));
    EXPECT_TRUE(scene.empty());
}

TEST_F(SceneArchiveTest, LongKeysAndValuesAreKeptWhole) {
    const std::string longValue(3000, 'v');
    const std::string longKey(300, 'k');
    // A 300-byte key, a 3000-byte value and a 5000-byte text.
    ASSERT_TRUE(Open(BuildArchive({Rec("root", 1, {{longKey, longValue}})}, {},
                                  {{longKey, std::string(5000, 't')}})));
    ASSERT_TRUE(LoadScene("root", scene));
    EXPECT_EQ(GetProperty(*scene[0], longKey), longValue);
    EXPECT_EQ(GetText(longKey).size(), 5000u);
}

TEST_F(SceneArchiveTest, DeepTreesLoadWithoutRecursion) {
    // A chain 20000 objects deep: each record is the only child of the last.
    std::vector<uint8_t> entry;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) {
        ArchiveRecord r = Rec("n" + std::to_string(i), 1);
        r.children.clear();
        // Written with no children; the count byte is then set to 1 for every record but the last.
        AppendRecordTree(entry, r);
        // Patch the child count of the record just written to 1 (except the last).
        if (i + 1 < depth) {
            entry[entry.size() - 2] = 1;
        }
    }
    ArchiveBytes bytes = BuildArchive({Rec("deep", 1)}, {}, {});
    // Replace the tiny entry by the chain, appended at the end of the file.
    const uint32_t directory = ReadU32(bytes.archive.data() + 12);
    const uint32_t at = uint32_t(bytes.archive.size());
    bytes.archive.insert(bytes.archive.end(), entry.begin(), entry.end());
    std::memcpy(bytes.archive.data() + directory + 24, &at, 4);
    const uint32_t size = uint32_t(entry.size());
    std::memcpy(bytes.archive.data() + directory + 28, &size, 4);
    ASSERT_TRUE(Open(bytes));
    ASSERT_TRUE(LoadScene("deep", scene));
    ASSERT_EQ(scene.size(), size_t(depth));
    // The last object's parent is the one before it in the chain.
    EXPECT_EQ(scene.back()->parent, scene[depth - 2].get());
}

} // namespace

namespace {

TEST_F(SceneArchiveTest, GameSettingsGiveTheApplicationItsIdentity) {
    ArchiveRecord main = Rec("Main", 0,
                             {{"_sNameGame", "Tovo"},
                              {"_sVersion", "1.2"},
                              {"_iXRes", "1024"},
                              {"_iYRes", "768"},
                              {"_iNumLocations", "3"},
                              {"_iNumLev1", "5"},
                              {"_iNumLev3", "7x"}});
    ASSERT_TRUE(Open(BuildArchive({main}, {}, {})));
    std::vector<sObj*> objects;
    // The settings object is kept in gameSettingsObject and added to objects, which the caller
    // deletes.
    sObjMain* settings = ReadGameSettings(objects);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(gameSettingsObject, settings);
    ASSERT_EQ(objects.size(), 1u);
    TovoAppBase app;
    ApplyGameSettings(app, *settings);
    EXPECT_EQ(app.width, 1024);
    EXPECT_EQ(app.height, 768);
    // The title is name and version joined by " - ", and the game name also serves as the registry
    // key.
    EXPECT_EQ(app.windowTitle, "Tovo - 1.2");
    EXPECT_EQ(app.registryKey, "Tovo");
    EXPECT_EQ(app.productVersion, "1.2");
    // One count per location, from 1 to _iNumLocations: a key not present gives 0 and "7x" gives
    // 7.
    EXPECT_EQ(ReadLevelsPerLocation(*settings), (std::vector<int>{5, 0, 7}));
    for (sObj* o : objects) {
        delete o;
    }
    // The global is cleared so it does not point at a deleted object.
    gameSettingsObject = nullptr;

    sObj hostile;
    hostile.properties = {{"_iNumLocations", "-4"}};
    // A negative location count gives no levels.
    EXPECT_TRUE(ReadLevelsPerLocation(hostile).empty());
}

TEST_F(SceneArchiveTest, GameSettingsNeedASettingsObject) {
    ASSERT_TRUE(Open(BuildArchive({Rec("Main", 1)}, {}, {})));
    std::vector<sObj*> objects;
    // A Main entry that is not type 0 gives no settings and adds nothing.
    EXPECT_EQ(ReadGameSettings(objects), nullptr);
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(TheSceneArchive().IsOpen()); // opened by the caller, left open
}

} // namespace
