/*
 * Checks the mapping from the tag type a reader reports to a card type, and the pane texts each
 * card type gives when it is chosen and when it is detected. Tag types near the known ones map to
 * no card type.
 */
#include "gtest_printers.h"
#include "session/card_type.h"

#include <gtest/gtest.h>

namespace {

using session::CardType;

// Each row holds a tag type, the card type it must map to, and two expected pane texts. The texts
// differ only for the 0x0044 row, whose detected text uses mixed case.
struct Family {
    std::uint16_t tagType;
    CardType type;
    const char* chosen;
    const char* detected;
};

TEST(CardType, TagTypesAndPaneTexts) {
    const Family families[] = {
        {0x0004, CardType::MifareOne, "Current Card Type:MIFARE ONE", "Current Card Type:MIFARE ONE"},
        {0x0010, CardType::MifareLight, "Current Card Type:MIFARE LIGHT", "Current Card Type:MIFARE LIGHT"},
        {0x0002, CardType::MifareS70, "Current Card Type:MIFARE1 S70", "Current Card Type:MIFARE1 S70"},
        {0x0008, CardType::MifarePro, "Current Card Type:MIFARE1 PRO", "Current Card Type:MIFARE1 PRO"},
        {0x3300, CardType::Shc1102, "Current Card Type:SHC1102", "Current Card Type:SHC1102"},
        {0x0344, CardType::MifareDes, "Current Card Type:MIFARE1 DES", "Current Card Type:MIFARE1 DES"},
        {0x0044, CardType::Ultralight, "Current Card Type:MF ULTRA LIGHT",
         "Current Card Type:MF Ultra Light"},
        {0x0005, CardType::Fm11rf005, "Current Card Type:FM11RF005", "Current Card Type:FM11RF005"},
    };
    for (const Family& f : families) {
        // Any failing check in the loop is tagged with the row's chosen text.
        SCOPED_TRACE(f.chosen);
        EXPECT_EQ(common::typeForTag(f.tagType), f.type);
        EXPECT_EQ(session::chosenCardTypeText(f.type), f.chosen);
        EXPECT_EQ(session::detectedCardTypeText(f.type), f.detected);
    }
    // Known only after the selection, which tag type 0x0004 shares with MIFARE One.
    EXPECT_EQ(session::chosenCardTypeText(CardType::Fm11rf32), "Current Card Type:FM11RF32");
}

// 0x0001 and 0x3301 are one off known tag types, and 0x0400 is 0x0004 with its bytes swapped. All
// of them give std::nullopt, so a near miss is never taken for a known type.
TEST(CardType, UnknownTagTypes) {
    for (std::uint16_t tag : std::initializer_list<std::uint16_t>{0x0000, 0x0001, 0x0400, 0x3301, 0xFFFF})
        EXPECT_EQ(common::typeForTag(tag), std::nullopt) << tag;
}

} // namespace
