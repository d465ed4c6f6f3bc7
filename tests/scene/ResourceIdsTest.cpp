/*
 * Checks the resource id table both ways, by id and by exact name, checks the lookups that return
 * the bound font or sound value, and checks that binding the id groups fails with an empty
 * resource manager.
 */
#include "TestFont.h"

#include "app/ResourceIds.h"
#include "resources/manager/ResourceManager.h"

#include <gtest/gtest.h>

using namespace Tovo;

namespace {

TEST(ResourceIdsTest, ThreeLookUps) {
    const std::pair<int, const char*> names[] = {
        {0, "FONT_GENERAL"}, {4, "FONT_TEXT"},        {5, "SOUND_BTN_CLK"},
        {9, "SOUND_MISS"},   {13, "SOUND_CARD_FLIP"},
    };
    for (const auto& [id, name] : names) {
        EXPECT_EQ(ResourceName(id), name);
        EXPECT_EQ(ResourceIdByName(name), id);
    }
    // Ids outside the table give empty names; name lookup is exact and case-sensitive.
    EXPECT_EQ(ResourceName(14), "");
    EXPECT_EQ(ResourceName(-1), "");
    EXPECT_EQ(ResourceIdByName("FONT_GENERA"), kNoResourceId);
    EXPECT_EQ(ResourceIdByName("font_general"), kNoResourceId);

    // The globals are set for the lookups and reset at the end so no other test sees them.
    Tovo::Test::BoxFont font;
    FONT_STAGE = &font;
    SOUND_FIND = 42;
    EXPECT_EQ(std::get<Font*>(ResourceById(FONT_STAGE_ID)), &font);
    EXPECT_EQ(std::get<int>(ResourceById(SOUND_FIND_ID)), 42);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ResourceById(14)));
    EXPECT_EQ(FontByIdName("FONT_STAGE"), &font);
    // A sound's name does not yield a font.
    EXPECT_EQ(FontByIdName("SOUND_FIND"), nullptr);
    EXPECT_EQ(FontByIdName("FONT_OTHER"), nullptr);
    FONT_STAGE = nullptr;
    SOUND_FIND = 0;
}

TEST(ResourceIdsTest, BindingFailsWhenAResourceIsMissing) {
    ResourceManager resources(nullptr);
    EXPECT_FALSE(BindLoadingGroupIds(resources));
    EXPECT_FALSE(BindGameGroupIds(resources));
}

} // namespace
