// Frames of a level in each find mode, drawn by the software display and
// written as PNG (to $TOVO_LEVEL_SHOTS when set, to look at them).
#include "LevelTestSupport.h"

#include "gameplay/CGame.h"
#include "gameplay/sObjGameSprite.h"

#include <algorithm>

using namespace Tovo;
using namespace Tovo::Test;

namespace {

struct Shape {
    const char* key;
    uint32_t colour;
};
const Shape kShapes[] = {{"apple", Argb(255, 210, 40, 40)},  {"plum", Argb(255, 120, 60, 170)},
                         {"lemon", Argb(255, 240, 210, 50)}, {"sky", Argb(255, 70, 150, 230)},
                         {"leaf", Argb(255, 60, 170, 70)},   {"orange", Argb(255, 245, 140, 30)},
                         {"pearl", Argb(255, 235, 235, 225)}};

LevelArchive ModeLevel(std::vector<std::pair<std::string, std::string>> properties) {
    LevelArchive archive;
    std::vector<Json> objects;
    int i = 0;
    for (const Shape& shape : kShapes) {
        archive.AddImage(shape.key, Disc(44, shape.colour));
        archive.AddText(shape.key, std::string(1, char(shape.key[0] - 32)) + (shape.key + 1));
        objects.push_back(Findable(std::string("obj_") + shape.key, 40 + (i % 4) * 90,
                                   360 + (i / 4) * 110 + (i % 2) * 30, shape.key, shape.key,
                                   1 + i % 2));
        ++i;
    }
    // The level's own panel content: a lemon over the top panel.
    objects.push_back({{"name", "sprPanelLemon"},
                       {"type", "sprite"},
                       {"rect", {600, 0, 44, 44}},
                       {"properties", Json::array({Json::array({"_keyImg", "lemon"}),
                                                   Json::array({"_iPanel", "1"})})}});
    archive.AddScene("Level11", LevelScene("Level11", properties, objects));
    return archive;
}

class LevelFrames : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        if (!font) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    }
    CGame& Game() const { return *dynamic_cast<CGame*>(Level()); }
    // Finds the first object to find and misses once, then lets the flight
    // pulse, so the frame shows a flight, the wrong-click mark and the panel.
    void PlayABit() {
        StartPlaying();
        sObjGameSprite* first = Game().objectsToFind.front();
        Click(int(first->cx), int(first->cy));
        Click(380, 250);
        Step(25);
        app->widgetManager->PointerMoved(300, 420);
    }
    uint32_t Pixel(int x, int y) const {
        return display->GetScreenImage()->PixelAt(x, y) & 0xFFFFFFu;
    }
};

TEST_F(LevelFrames, ByList) {
    Start(ModeLevel({{"_sTypeFind", "by list"}, {"_iMinut", "3"}}),
          [] { return new CGame("Level11"); });
    PlayABit();
    Screenshot("level_by_list");
    // The list back is drawn beside the scene; the sky shows elsewhere.
    EXPECT_NE(Pixel(700, 260), Pixel(500, 260));
}

TEST_F(LevelFrames, ByType) {
    Start(ModeLevel({{"_sTypeFind", "by type"}, {"_iGroupToFind", "2"}, {"_iMinut", "3"}}),
          [] { return new CGame("Level11"); });
    PlayABit();
    Screenshot("level_by_type");
    // No list: the scene shows where the list would be.
    EXPECT_EQ(Pixel(700, 260), Pixel(500, 260));
}

TEST_F(LevelFrames, ByMirrorWithItsDividerAndSecondPointer) {
    Start(ModeLevel({{"_sTypeFind", "by mirror"}, {"_sDirection", "left"}, {"_iMinut", "3"}}),
          [] { return new CGame("Level11"); });
    PlayABit();
    Screenshot("level_by_mirror");
    // The divider and the second pointer, 400 pixels right of the pointer,
    // are drawn in green over the sky and the meadow.
    for (const auto& [x, y] : {std::pair{399, 100}, std::pair{399, 500}, std::pair{700, 420}}) {
        EXPECT_GT((Pixel(x, y) >> 8) & 255, 200u) << x << "," << y;
        EXPECT_LT(Pixel(x, y) >> 16, 60u) << x << "," << y;
    }
}

TEST_F(LevelFrames, DarkLevelShowsOnlyAroundThePointer) {
    Start(ModeLevel({{"_iDark", "1"}, {"_iMinut", "3"}}), [] { return new CGame("Level11"); });
    PlayABit();
    Screenshot("level_dark");
    EXPECT_LT(Pixel(40, 580) & 255, 30u);
    EXPECT_NE(Pixel(300, 440), 0u);
}

TEST_F(LevelFrames, PanelContentOfTheLevelShowsOverThePanelAndTheDarkness) {
    using Properties = std::vector<std::pair<std::string, std::string>>;
    const std::pair<const char*, Properties> modes[] = {
        {"by list", {{"_sTypeFind", "by list"}}},
        {"by type", {{"_sTypeFind", "by type"}, {"_iGroupToFind", "2"}}},
        {"by mirror", {{"_sTypeFind", "by mirror"}, {"_sDirection", "left"}}},
        {"dark", {{"_iDark", "1"}}},
    };
    // The lemon's yellow; under the panel or the darkness it would be dull.
    auto lemon = [](uint32_t p) {
        return (p >> 16) > 150 && ((p >> 8) & 255) > 130 && (p & 255) < 90;
    };
    for (const auto& [mode, properties] : modes) {
        Properties withTime = properties;
        withTime.push_back({"_iMinut", "3"});
        Start(ModeLevel(withTime), [] { return new CGame("Level11"); });
        PlayABit();
        std::string shot = std::string("level_panel_content_") + mode;
        std::replace(shot.begin(), shot.end(), ' ', '_');
        Screenshot(shot);
        EXPECT_TRUE(lemon(Pixel(622, 15))) << mode << " " << std::hex << Pixel(622, 15);
        // Panel content stays where it is, even in the mirror's second pass.
        EXPECT_FALSE(lemon(Pixel(222, 15))) << mode;
        // The panel is not darkened, far from the pointer; the scene is.
        EXPECT_GT(Pixel(520, 15) & 255, 50u) << mode;
        if (std::string(mode) == "dark") {
            EXPECT_LT(Pixel(520, 100) & 255, 30u);
        }
        TearDown();
        SetUp();
    }
}

} // namespace
