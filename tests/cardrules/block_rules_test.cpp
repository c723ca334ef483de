#include "cardrules/block_rules.h"
#include "common/access_bits.h"

#include "gtest_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using common::CardType;

TEST(BlockRules, RangeOfTheLastSector) {
    struct Case {
        CardType type;
        int sector, first, last;
    };
    const Case cases[] = {
        {CardType::MifareOne, 0, 0, 3},      {CardType::MifareOne, 1, 4, 7},
        {CardType::MifareOne, 3, 12, 15},    {CardType::Fm11rf32, 63, 252, 255},
        {CardType::MifareS70, 31, 124, 127}, {CardType::MifareS70, 33, 144, 159},
        {CardType::MifareS70, 35, 176, 191}, {CardType::MifareS70, 40, 160, 163},
        {CardType::MifareLight, 5, 0, 12},   {CardType::Shc1102, 0, 0, 12},
    };
    for (const Case& c : cases) {
        const auto range = cardrules::blockRange(c.type, c.sector);
        EXPECT_EQ(range.first, c.first) << int(c.type) << " sector " << c.sector;
        EXPECT_EQ(range.last, c.last) << int(c.type) << " sector " << c.sector;
    }
}

TEST(BlockRules, KeyBlocks) {
    struct Case {
        CardType type;
        int lastSector, block;
        bool key;
    };
    const Case cases[] = {
        {CardType::MifareOne, 3, 15, true},    {CardType::MifareOne, 3, 12, false},
        {CardType::MifareOne, 3, -1, false},   {CardType::MifareOne, 3, -5, false},
        {CardType::Fm11rf32, 0, 255, true},    {CardType::MifareS70, 35, 191, true},
        {CardType::MifareS70, 35, 179, false}, {CardType::MifareS70, 35, 175, true},
        {CardType::MifareS70, 3, 15, true},    {CardType::MifareS70, 3, 179, true},
        {CardType::MifareS70, 40, 163, true},  {CardType::MifareS70, 40, 175, true},
        {CardType::MifareLight, 0, 6, true},   {CardType::MifareLight, 0, 9, true},
        {CardType::MifareLight, 0, 5, false},  {CardType::MifareLight, 0, 10, false},
        {CardType::MifareLight, 0, 3, false},  {CardType::Ultralight, 0, 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardrules::isKeyBlock(c.type, c.lastSector, c.block), c.key)
            << int(c.type) << " last sector " << c.lastSector << " block " << c.block;
}

TEST(BlockRules, WhatAWriteSends) {
    const QString digits32 = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(cardrules::hexBlockToWrite(CardType::MifareOne, digits32), digits32);
    EXPECT_EQ(cardrules::hexBlockToWrite(CardType::MifareOne, digits32.left(31)), std::nullopt);
    EXPECT_EQ(cardrules::hexBlockToWrite(CardType::MifareLight, "A1B2C3D4"), "A1B2C3D4" + QString(24, u'F'));
    EXPECT_EQ(cardrules::hexBlockToWrite(CardType::MifareLight, digits32), std::nullopt);
}

TEST(BlockRules, TextIsWrittenInGbkAndCountedInItsBytes) {
    struct Case {
        CardType type;
        QString text;
        std::optional<std::string> block; // nothing: a wrong length
        QString notInGbk;
    };
    const Case cases[] = {
        {CardType::MifareLight, "AB12", "AB12FFFFFFFFFFFF", {}},
        {CardType::MifareLight,
         "中文",
         "\xD6\xD0\xCE\xC4"
         "FFFFFFFFFFFF",
         {}},
        {CardType::MifareLight, "中", std::nullopt, {}},
        {CardType::MifareS70, "AB12", std::nullopt, {}},
        {CardType::MifareS70, "0123456789ABCDEF", "0123456789ABCDEF", {}},
        // Eight Chinese characters fill a block; sixteen would not fit.
        {CardType::MifareOne,
         "读写器读写器读写",
         "\xB6\xC1\xD0\xB4\xC6\xF7\xB6\xC1\xD0\xB4\xC6\xF7\xB6\xC1\xD0\xB4",
         {}},
        {CardType::MifareOne, "0123456789ABCDE中", std::nullopt, {}},
        {CardType::MifareOne, "0123456789ABCD😀", std::nullopt, "😀"},
    };
    for (const Case& c : cases) {
        const auto [block, notInGbk] = cardrules::asciiBlockToWrite(c.type, c.text);
        EXPECT_EQ(notInGbk.value_or(QString()), c.notInGbk) << c.text.toStdString();
        ASSERT_EQ(block.has_value(), c.block.has_value()) << c.text.toStdString();
        if (block) {
            EXPECT_EQ(std::string(block->begin(), block->end()), *c.block) << c.text.toStdString();
        }
    }
}

TEST(BlockRules, MalformedAccessBits) {
    EXPECT_FALSE(cardrules::hasMalformedAccessBits(QStringLiteral("5E2D9C417A0BFF0780695E2D9C417A0B")));
    EXPECT_TRUE(cardrules::hasMalformedAccessBits(QStringLiteral("5E2D9C417A0BFF0781695E2D9C417A0B")));
    // The padding of the types without sectors gives FF FF FF: malformed.
    EXPECT_TRUE(
        cardrules::hasMalformedAccessBits(*cardrules::hexBlockToWrite(CardType::MifareLight, "A1B2C3D4")));
    EXPECT_FALSE(cardrules::hasMalformedAccessBits(QStringLiteral("not digits")));
}

} // namespace

// C1 C2 C3 as the tables write them: a trailer freezes its sector when no
// usable key could change its access bits or write a data block again.
TEST(BlockRules, TrailersThatFreezeTheirSector) {
    const auto trailer = [](std::uint8_t data, std::uint8_t trailerCondition) {
        readerapi::Block t{};
        t.fill(0xA5);
        const auto bits = common::encodeAccessBits({data, data, data, trailerCondition});
        std::copy(bits.begin(), bits.end(), t.begin() + 6);
        return t;
    };
    const struct {
        std::uint8_t data, trailer;
        bool freezes;
        const char* why;
    } cases[] = {
        {0b000, 0b001, false, "transport configuration"},
        {0b010, 0b011, false, "read-only data, key B may still change the access bits"},
        {0b010, 0b111, true, "read-only data, access bits never writable"},
        {0b100, 0b111, false, "key B still writes the data"},
        {0b100, 0b010, true, "only key B writes the data, and key B is readable: no key"},
        {0b000, 0b110, false, "data writable with either key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardrules::freezesSector(trailer(c.data, c.trailer)), c.freezes) << c.why;
    readerapi::Block malformed = trailer(0b010, 0b111);
    malformed[7] ^= 0x10;
    EXPECT_FALSE(cardrules::freezesSector(malformed)) << "refused on its own";
}
