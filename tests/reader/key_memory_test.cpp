#include "vqproto/key_memory.h"

#include <gtest/gtest.h>

#include <vector>

using vq::KeyMemory;
using vq::SectorKey;

namespace {

constexpr SectorKey kKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};

// How many keys differ from the factory key.
int changedKeys(const KeyMemory& memory) {
    int changed = 0;
    for (int set = 0; set < vq::kKeySets; ++set)
        for (bool keyB : {false, true})
            for (int sector = 0; sector < vq::kKeySectors; ++sector)
                changed += memory.key(set, keyB, sector) != vq::kFactoryKey;
    return changed;
}

} // namespace

TEST(KeyMemory, StartsAndResetsWithTheFactoryKeyEverywhere) {
    KeyMemory memory;
    EXPECT_EQ(changedKeys(memory), 0);
    ASSERT_TRUE(memory.store(6, 63, kKey));
    memory.reset();
    EXPECT_EQ(changedKeys(memory), 0);
}

TEST(KeyMemory, AKeyModeNamesOneKeyOfOneSet) {
    struct Case {
        uint8_t mode;
        int set;
        bool keyB;
    };
    for (Case c : std::vector<Case>{
             {0, 0, false}, {1, 1, false}, {2, 2, false}, {4, 0, true}, {5, 1, true}, {6, 2, true}}) {
        for (int sector : {0, 17, 63}) {
            KeyMemory memory;
            ASSERT_TRUE(memory.store(c.mode, sector, kKey)) << int(c.mode) << " " << sector;
            EXPECT_EQ(memory.key(c.set, c.keyB, sector), kKey) << int(c.mode) << " " << sector;
            EXPECT_EQ(memory.stored(c.mode, sector), kKey);
            EXPECT_EQ(changedKeys(memory), 1) << int(c.mode) << " " << sector;
        }
    }
}

TEST(KeyMemory, RefusesKeysNoReaderHolds) {
    KeyMemory memory;
    const std::vector<uint8_t> shortKey(5), longKey(7);
    EXPECT_FALSE(memory.store(3, 0, kKey)); // neither key A nor key B
    EXPECT_FALSE(memory.store(7, 0, kKey));
    EXPECT_FALSE(memory.store(0, -1, kKey));
    EXPECT_FALSE(memory.store(0, vq::kKeySectors, kKey));
    EXPECT_FALSE(memory.store(0, 0, shortKey));
    EXPECT_FALSE(memory.store(0, 0, longKey));
    EXPECT_EQ(changedKeys(memory), 0);

    EXPECT_EQ(memory.stored(3, 0), std::nullopt);
    EXPECT_EQ(memory.stored(0, vq::kKeySectors), std::nullopt);
    EXPECT_EQ(memory.key(-1, false, 0), std::nullopt);
    EXPECT_EQ(memory.key(vq::kKeySets, false, 0), std::nullopt);
    EXPECT_EQ(memory.key(0, true, -1), std::nullopt);
    EXPECT_EQ(memory.key(0, true, vq::kKeySectors), std::nullopt);
}
