#include "common/card_family.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using common::CardType;

TEST(CardFamily, SharedTagTypeIsToldApartBySelection) {
    EXPECT_EQ(common::typeForTag(common::kSharedTagType), CardType::MifareOne);
    EXPECT_EQ(common::typeForSelection(0x53), CardType::Fm11rf32);
    EXPECT_EQ(common::typeForSelection(0x08), CardType::MifareOne);
    EXPECT_EQ(common::typeForSelection(0x00), CardType::MifareOne);
}

TEST(CardFamily, NamesAreUniqueAndFoundAgain) {
    std::set<std::string> shortNames, menuTexts;
    for (const auto& family : common::kCardFamilies) {
        EXPECT_TRUE(shortNames.insert(family.shortName).second) << family.shortName;
        EXPECT_TRUE(menuTexts.insert(family.menuText).second) << family.menuText;
        EXPECT_EQ(common::typeForShortName(family.shortName), family.type);
        // Every tag type but the shared one names its family alone.
        if (family.tagType != common::kSharedTagType) {
            EXPECT_EQ(common::typeForTag(family.tagType), family.type);
        }
    }
    EXPECT_EQ(common::typeForShortName("M1"), std::nullopt);
    EXPECT_EQ(common::typeForShortName(""), std::nullopt);
}

TEST(CardFamily, KeyRowsFollowTheSectors) {
    EXPECT_EQ(common::cardFamily(CardType::MifareOne).keyRows, 16);
    EXPECT_EQ(common::cardFamily(CardType::MifareS70).keyRows, 40);
    EXPECT_EQ(common::cardFamily(CardType::Fm11rf32).keyRows, 64);
    EXPECT_EQ(common::cardFamily(CardType::Ultralight).keyRows, 16);
}

} // namespace
