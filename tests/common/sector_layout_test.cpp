#include "common/sector_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using common::CardType;
using common::SectorLayout;

TEST(SectorLayout, SizesPerFamily) {
    struct Case {
        CardType type;
        int sectors;
        int blocks;
    };
    const Case cases[] = {
        {CardType::MifareOne, 16, 64}, {CardType::MifareS70, 40, 256}, {CardType::Fm11rf32, 64, 256},
        {CardType::Ultralight, 0, 0},  {CardType::Shc1102, 0, 0},      {CardType::MifareLight, 0, 0},
    };
    for (const Case& c : cases) {
        const SectorLayout layout = SectorLayout::of(c.type);
        EXPECT_EQ(layout.sectorCount(), c.sectors) << static_cast<int>(c.type);
        EXPECT_EQ(layout.blockCount(), c.blocks) << static_cast<int>(c.type);
    }
}

TEST(SectorLayout, SectorsAndTrailersOfTheS70) {
    constexpr SectorLayout s70 = SectorLayout::of(CardType::MifareS70);
    struct Case {
        int sector, first, trailer;
    };
    const Case cases[] = {{0, 0, 3},      {1, 4, 7},      {31, 124, 127},
                          {32, 128, 143}, {33, 144, 159}, {39, 240, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(s70.firstBlock(c.sector), c.first) << c.sector;
        EXPECT_EQ(s70.trailer(c.sector), c.trailer) << c.sector;
        EXPECT_EQ(s70.sectorOf(c.first), c.sector);
        EXPECT_EQ(s70.sectorOf(c.trailer), c.sector);
        EXPECT_TRUE(s70.isTrailer(c.trailer));
        EXPECT_FALSE(s70.isTrailer(c.trailer - 1));
    }
    // Large sectors group their data blocks by five for the access bits.
    EXPECT_EQ(s70.accessGroup(128), 0);
    EXPECT_EQ(s70.accessGroup(132), 0);
    EXPECT_EQ(s70.accessGroup(133), 1);
    EXPECT_EQ(s70.accessGroup(142), 2);
    EXPECT_EQ(s70.accessGroup(143), 3);
    EXPECT_EQ(s70.accessGroup(6), 2);
    EXPECT_EQ(s70.accessGroup(7), 3);
}

TEST(SectorLayout, Fm11rf32HasOnlySmallSectors) {
    constexpr SectorLayout fm = SectorLayout::of(CardType::Fm11rf32);
    EXPECT_EQ(fm.firstBlock(32), 128);
    EXPECT_EQ(fm.trailer(32), 131);
    EXPECT_EQ(fm.trailer(63), 255);
    EXPECT_EQ(fm.sectorOf(200), 50);
    EXPECT_EQ(fm.accessGroup(133), 1);
}

TEST(SectorLayout, EveryBlockBelongsToExactlyOneSector) {
    for (CardType type : {CardType::MifareOne, CardType::MifareS70, CardType::Fm11rf32}) {
        const SectorLayout layout = SectorLayout::of(type);
        int expected = 0;
        for (int s = 0; s < layout.sectorCount(); ++s) {
            ASSERT_EQ(layout.firstBlock(s), expected);
            for (int b = layout.firstBlock(s); b <= layout.trailer(s); ++b)
                ASSERT_EQ(layout.sectorOf(b), s) << b;
            expected = layout.trailer(s) + 1;
        }
        EXPECT_EQ(expected, layout.blockCount());
    }
}

TEST(SectorLayout, OutsideTheCard) {
    constexpr SectorLayout m1 = SectorLayout::of(CardType::MifareOne);
    for (int block : {-1, 64, 255, 1000}) {
        EXPECT_EQ(m1.sectorOf(block), -1) << block;
        EXPECT_FALSE(m1.isTrailer(block)) << block;
        EXPECT_EQ(m1.accessGroup(block), -1) << block;
    }
    EXPECT_FALSE(m1.hasSector(16));
    EXPECT_FALSE(m1.hasSector(-1));
    EXPECT_FALSE(SectorLayout::of(CardType::Ultralight).hasBlock(0));
}

} // namespace
