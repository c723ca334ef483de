#include "cardrules/block_rules.h"

#include "gtest_printers.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(cardrules::hasMalformedAccessBits(*cardrules::hexBlockToWrite(CardType::MifareLight, "A1B2C3D4")));
    EXPECT_FALSE(cardrules::hasMalformedAccessBits(QStringLiteral("not digits")));
}

} // namespace
