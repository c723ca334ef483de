/*
 * Checks SectorKeyTable. It starts with the same key in all kSize rows and reports how many rows
 * each card type shows. fill, replace and assignFirst change only their own rows, and first
 * returns a prefix whose count is clamped to the table.
 */
#include "session/sector_key_table.h"

#include "gtest_printers.h"

#include <gtest/gtest.h>

namespace {

using common::CardType;
using session::SectorKeyTable;

TEST(SectorKeyTable, StartsWithTheFactoryKeyEverywhere) {
    const SectorKeyTable table;
    for (int sector = 0; sector < SectorKeyTable::kSize; ++sector)
        ASSERT_EQ(table.entry(sector), "5E2D9C417A0B") << sector;
    // The visible row count depends on the card type: 16, 40 or 64. The 64 matches the table size
    // that first(100) shows below.
    EXPECT_EQ(SectorKeyTable::visibleRows(CardType::MifareOne), 16);
    EXPECT_EQ(SectorKeyTable::visibleRows(CardType::MifareS70), 40);
    EXPECT_EQ(SectorKeyTable::visibleRows(CardType::Fm11rf32), 64);
    EXPECT_EQ(SectorKeyTable::visibleRows(CardType::Fm11rf005), 16);
}

TEST(SectorKeyTable, FillAndReplaceTouchOnlyTheirRows) {
    SectorKeyTable table;
    // fill writes rows 0 to 15 only, so row 16 keeps the starting key.
    table.fill("7C41E9D0B236", 16);
    EXPECT_EQ(table.entry(15), "7C41E9D0B236");
    EXPECT_EQ(table.entry(16), "5E2D9C417A0B") << "rows beyond the visible count keep their keys";

    // Rows 64 and -1 lie outside the table and change nothing. Only rows 2 and 5 take the new key.
    const int rows[] = {2, 5, 64, -1};
    table.replace(rows, "A0A1A2A3A4A5");
    EXPECT_EQ(table.entry(2), "A0A1A2A3A4A5");
    EXPECT_EQ(table.entry(5), "A0A1A2A3A4A5");
    EXPECT_EQ(table.entry(3), "7C41E9D0B236");

    const std::vector<QString> loaded{"aaaaaaaaaaaa", "bbbbbbbbbbbb"};
    table.assignFirst(loaded);
    // assignFirst overwrote rows 0 and 1 only, so row 2 still holds the key from replace.
    EXPECT_EQ(table.first(3), (std::vector<QString>{"aaaaaaaaaaaa", "bbbbbbbbbbbb", "A0A1A2A3A4A5"}));
    // A count of 100 is cut to the 64 rows of the table, and a negative count gives an empty list.
    EXPECT_EQ(table.first(100).size(), 64u);
    EXPECT_TRUE(table.first(-1).empty());
}

} // namespace
