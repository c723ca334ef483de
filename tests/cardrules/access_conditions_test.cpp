#include "cardrules/access_conditions.h"

#include "gtest_printers.h"

#include <gtest/gtest.h>

namespace {

using cardrules::AccessConditions;
using common::Either;
using common::KeyA;
using common::KeyB;
using common::Never;

// The card family's datasheet, condition C1 C2 C3 by condition.
TEST(AccessConditions, DataBlocksFollowTheDatasheet) {
    struct Row {
        std::uint8_t condition;
        common::Who read, write, increment, decrement;
    };
    const Row table[] = {
        {0b000, Either, Either, Either, Either}, {0b010, Either, Never, Never, Never},
        {0b100, Either, KeyB, Never, Never},     {0b110, Either, KeyB, KeyB, Either},
        {0b001, Either, Never, Never, Either},   {0b011, KeyB, KeyB, Never, Never},
        {0b101, KeyB, Never, Never, Never},      {0b111, Never, Never, Never, Never},
    };
    for (const Row& row : table) {
        const AccessConditions conditions({row.condition, 0, 0, 1});
        const common::DataRights r = conditions.data(0);
        EXPECT_EQ(r.read, row.read) << int(row.condition);
        EXPECT_EQ(r.write, row.write) << int(row.condition);
        EXPECT_EQ(r.increment, row.increment) << int(row.condition);
        EXPECT_EQ(r.decrementTransferRestore, row.decrement) << int(row.condition);
    }
}

TEST(AccessConditions, TrailerFollowsTheDatasheet) {
    struct Row {
        std::uint8_t condition;
        common::Who keyAWrite, accessRead, accessWrite, keyBRead, keyBWrite;
    };
    const Row table[] = {
        {0b000, KeyA, KeyA, Never, KeyA, KeyA},     {0b010, Never, KeyA, Never, KeyA, Never},
        {0b100, KeyB, Either, Never, Never, KeyB},  {0b110, Never, Either, Never, Never, Never},
        {0b001, KeyA, KeyA, KeyA, KeyA, KeyA},      {0b011, KeyB, Either, KeyB, Never, KeyB},
        {0b101, Never, Either, KeyB, Never, Never}, {0b111, Never, Either, Never, Never, Never},
    };
    for (const Row& row : table) {
        const AccessConditions conditions({0, 0, 0, row.condition});
        const common::TrailerRights r = conditions.trailer();
        EXPECT_EQ(r.keyAWrite, row.keyAWrite) << int(row.condition);
        EXPECT_EQ(r.accessRead, row.accessRead) << int(row.condition);
        EXPECT_EQ(r.accessWrite, row.accessWrite) << int(row.condition);
        EXPECT_EQ(r.keyBRead, row.keyBRead) << int(row.condition);
        EXPECT_EQ(r.keyBWrite, row.keyBWrite) << int(row.condition);
    }
}

TEST(AccessConditions, DecodesAndEncodesTrailerBytes) {
    // The transport configuration: FF 07 80 and the user byte 69.
    const std::array<std::uint8_t, 4> transport{0xFF, 0x07, 0x80, 0x69};
    const auto decoded = AccessConditions::decode(transport);
    ASSERT_TRUE(decoded);
    for (int group = 0; group < 3; ++group)
        EXPECT_EQ(decoded->condition(group), 0);
    EXPECT_EQ(decoded->condition(3), 1);
    EXPECT_EQ(decoded->encode(), transport);
    EXPECT_TRUE(decoded->keyBReadable());
    EXPECT_EQ(decoded->describe(), "data: read A|B, write A|B, increment A|B, decrement A|B; trailer: key A "
                                   "write A, access bits read A, "
                                   "access bits write A, key B read A, key B write A; key B readable");

    // Every combination survives the round trip.
    for (int c = 0; c < 8; ++c) {
        const AccessConditions conditions({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(7 - c),
                                           static_cast<std::uint8_t>(c ^ 5),
                                           static_cast<std::uint8_t>(c ^ 2)},
                                          0x00);
        const auto bytes = conditions.encode();
        const auto back = AccessConditions::decode(bytes);
        ASSERT_TRUE(back) << c;
        EXPECT_EQ(back->encode(), bytes) << c;
    }
}

TEST(AccessConditions, MalformedBitsAreRefused) {
    EXPECT_FALSE(AccessConditions::decode(std::array<std::uint8_t, 4>{0xFF, 0x07, 0x81, 0x69}));
    EXPECT_FALSE(AccessConditions::decode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(AccessConditions::decode(std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x00}));
}

TEST(AccessConditions, DescribesGroupsThatDiffer) {
    // Block 0 read-only, the rest open; the trailer keeps key B secret.
    const AccessConditions conditions({0b010, 0, 0, 0b011});
    EXPECT_EQ(
        conditions.describe(),
        "block 0: read A|B; block 1: read A|B, write A|B, increment A|B, decrement A|B; block 2: read A|B, "
        "write A|B, increment A|B, decrement A|B; trailer: key A write B, access bits read A|B, access bits "
        "write B, key B write B");
    EXPECT_TRUE(conditions.describe(true).startsWith("blocks 0-4: read A|B; blocks 5-9:"));
    EXPECT_EQ(AccessConditions({7, 7, 7, 7}).describe(), "data: no access; trailer: access bits read A|B");
}

} // namespace
