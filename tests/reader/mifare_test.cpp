// Keys, authentication and the access conditions of MIFARE Classic cards.
#include "emulator_fixture.h"

#include "common/access_bits.h"

#include <array>
#include <cstring>
#include <string>

using vqemu::Block;
using vqemu::CardKind;

namespace {

const char* const kKeyA = "A0A1A2A3A4A5";
const char* const kKeyB = "B0B1B2B3B4B5";
const std::array<uint8_t, 6> kKeyABytes = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const std::array<uint8_t, 6> kKeyBBytes = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// C1 C2 C3 written as in the datasheet tables, "011" and so on.
uint8_t cond(const char* bits) {
    return static_cast<uint8_t>((bits[0] - '0') << 2 | (bits[1] - '0') << 1 | (bits[2] - '0'));
}

Block trailer(uint8_t dataCondition, uint8_t trailerCondition) {
    Block t{};
    std::copy(kKeyABytes.begin(), kKeyABytes.end(), t.begin());
    auto bits = common::encodeAccessBits({dataCondition, dataCondition, dataCondition, trailerCondition});
    std::copy(bits.begin(), bits.end(), t.begin() + 6);
    t[9] = 0x69;
    std::copy(kKeyBBytes.begin(), kKeyBBytes.end(), t.begin() + 10);
    return t;
}

Block valueBlock(int32_t v, uint8_t addr) {
    Block b{};
    for (int i = 0; i < 4; ++i) {
        b[i] = b[i + 8] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        b[i + 4] = static_cast<uint8_t>(~b[i]);
    }
    b[12] = b[14] = addr;
    b[13] = b[15] = static_cast<uint8_t>(~addr);
    return b;
}

std::string hex(const Block& b) {
    char t[VQ_BLOCK_HEX_SIZE];
    hex_a(b.data(), t, 16);
    return t;
}

} // namespace

TEST(AccessBits, KnownTrailerBytes) {
    // Transport configuration, and the value-block configuration with key B writing.
    EXPECT_EQ(common::encodeAccessBits({0, 0, 0, cond("001")}), (std::array<uint8_t, 3>{0xFF, 0x07, 0x80}));
    EXPECT_EQ(common::encodeAccessBits({0, 0, 0, cond("011")}), (std::array<uint8_t, 3>{0x7F, 0x07, 0x88}));
    EXPECT_EQ(common::encodeAccessBits({cond("100"), cond("100"), cond("100"), cond("011")}),
              (std::array<uint8_t, 3>{0x78, 0x77, 0x88}));
    auto decoded = common::decodeAccessBits(0x78, 0x77, 0x88);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (std::array<uint8_t, 4>{4, 4, 4, 3}));
    EXPECT_FALSE(common::decodeAccessBits(0xFF, 0x07, 0x81)); // inverted copy does not match
}

TEST_F(EmulatorTest, DefaultCardReadsWithKeyAAndShowsKeyBButNeverKeyA) {
    selectAndAuth(0);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 3, text), VQ_OK);
    EXPECT_STREQ(text, "000000000000FF0780695E2D9C417A0B");
    ASSERT_EQ(vq_read_hex(h, 0, text), VQ_OK);
    EXPECT_EQ(std::string(text).substr(0, 10), "8A513CD433"); // serial low byte first, then the check byte
    // The manufacturer block stays as it is, even in the transport configuration.
    EXPECT_EQ(vq_write_hex(h, 0, "00000000000000000000000000000000"), VQ_ERR_ACCESS);
}

TEST_F(EmulatorTest, KeyModesPickKeySetAndKeyAOrB) {
    vqemu::setCardBlock(card, 7, trailer(0, cond("011"))); // key B not readable, so it is a key
    // Set k holds the right keys for sector 1; the other sets hold wrong ones.
    for (int set = 0; set < 3; ++set) {
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set), 1, "FFFFFFFFFFFF"), VQ_OK);
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set + 4), 1, "FFFFFFFFFFFF"), VQ_OK);
    }
    for (int set = 0; set < 3; ++set) {
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set), 1, kKeyA), VQ_OK);
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set + 4), 1, kKeyB), VQ_OK);
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{4}, uint8_t{5}, uint8_t{6}}) {
            SCOPED_TRACE("set " + std::to_string(set) + " mode " + std::to_string(mode));
            uint32_t serial = 0;
            ASSERT_EQ(vq_card(h, 1, &serial), VQ_OK);
            bool right = (mode & 3) == set;
            EXPECT_EQ(vq_authentication(h, mode, 1), right ? VQ_OK : VQ_ERR_AUTH);
        }
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set), 1, "FFFFFFFFFFFF"), VQ_OK);
        ASSERT_EQ(vq_load_key_hex(h, static_cast<uint8_t>(set + 4), 1, "FFFFFFFFFFFF"), VQ_OK);
    }
    EXPECT_EQ(vqemu::readerKey(2, true, 1), (vqemu::Key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (uint8_t mode : {uint8_t{3}, uint8_t{7}, uint8_t{255}}) {
        EXPECT_EQ(vq_load_key_hex(h, mode, 1, kKeyA), VQ_ERR_ARG);
        EXPECT_EQ(vq_authentication(h, mode, 1), VQ_ERR_ARG);
        EXPECT_EQ(vq_authentication_passaddr_hex(h, mode, 7, kKeyA), VQ_ERR_ARG);
    }
    EXPECT_EQ(vq_load_key_hex(h, 0, 64, kKeyA), VQ_ERR_ARG);
    EXPECT_EQ(vq_load_key_hex(h, 0, 1, "A0A1A2A3A4"), VQ_ERR_ARG);
    EXPECT_EQ(vq_load_key_hex(h, 0, 1, "A0A1A2A3A4A5A6"), VQ_ERR_ARG);
    EXPECT_EQ(vq_load_key_hex(h, 0, 1, "A0A1A2A3A4AG"), VQ_ERR_ARG);
}

TEST_F(EmulatorTest, FailedAuthenticationLeavesTheCardIdle) {
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, 7, "FFFFFFFFFFFF"), VQ_ERR_AUTH);
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, 7, "5E2D9C417A0B"), VQ_ERR_NOT_SELECTED);
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);                                         // idle, not halted
    EXPECT_EQ(vq_authentication_passaddr(h, 0, 4, vqemu::kDefaultKey.data()), VQ_OK); // any block of sector 1
}

// Rights per condition, from the datasheet's data-block table: who may read,
// write, increment, and decrement/transfer/restore ("A", "B", "AB" or "").
struct DataRow {
    const char* bits;
    std::string read, write, increment, decrement;
};

class DataBlockConditions : public EmulatorTest,
                            public ::testing::WithParamInterface<std::tuple<DataRow, bool>> {};

TEST_P(DataBlockConditions, AreEnforcedForKeyAAndKeyB) {
    const auto& [row, useKeyB] = GetParam();
    const std::string me = useKeyB ? "B" : "A";
    auto may = [&](const std::string& who) {
        return who.find(me) != std::string::npos ? VQ_OK : VQ_ERR_ACCESS;
    };
    vqemu::setCardBlock(card, 7, trailer(cond(row.bits), cond("011")));
    vqemu::setCardBlock(card, 4, valueBlock(100, 4));
    vqemu::setCardBlock(card, 5, valueBlock(7, 5));
    const uint8_t mode = useKeyB ? 4 : 0;
    const char* key = useKeyB ? kKeyB : kKeyA;
    // A refused command leaves the card idle, so every attempt starts afresh.
    auto attempt = [&](auto&& op) {
        uint32_t serial = 0;
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
        EXPECT_EQ(vq_authentication_passaddr_hex(h, mode, 7, key), VQ_OK);
        return op();
    };
    char text[VQ_BLOCK_HEX_SIZE];
    int32_t value = 0;
    EXPECT_EQ(attempt([&] { return vq_read_hex(h, 4, text); }), may(row.read));
    EXPECT_EQ(attempt([&] { return vq_readval(h, 4, &value); }), may(row.read));
    EXPECT_EQ(attempt([&] { return vq_write_hex(h, 6, "00112233445566778899AABBCCDDEEFF"); }),
              may(row.write));
    EXPECT_EQ(vqemu::cardBlock(card, 6)->at(15), row.write.find(me) != std::string::npos ? 0xFF : 0x00);
    EXPECT_EQ(attempt([&] { return vq_initval(h, 6, 1); }), may(row.write));
    EXPECT_EQ(attempt([&] { return vq_increment(h, 4, 5); }), may(row.increment));
    EXPECT_EQ(attempt([&] { return vq_decrement(h, 5, 2); }), may(row.decrement));
}

INSTANTIATE_TEST_SUITE_P(
    Datasheet, DataBlockConditions,
    ::testing::Combine(::testing::Values(DataRow{"000", "AB", "AB", "AB", "AB"},
                                         DataRow{"010", "AB", "", "", ""}, DataRow{"100", "AB", "B", "", ""},
                                         DataRow{"110", "AB", "B", "B", "AB"},
                                         DataRow{"001", "AB", "", "", "AB"}, DataRow{"011", "B", "B", "", ""},
                                         DataRow{"101", "B", "", "", ""}, DataRow{"111", "", "", "", ""}),
                       ::testing::Bool()));

// The datasheet's trailer table: who may write key A, read and write the
// access bits, read and write key B. Key A is never readable.
struct TrailerRow {
    const char* bits;
    std::string keyAWrite, accessRead, accessWrite, keyBRead, keyBWrite;
};

class TrailerConditions : public EmulatorTest,
                          public ::testing::WithParamInterface<std::tuple<TrailerRow, bool>> {};

TEST_P(TrailerConditions, AreEnforcedForKeyAAndKeyB) {
    const auto& [row, useKeyB] = GetParam();
    const std::string me = useKeyB ? "B" : "A";
    auto has = [&](const std::string& who) { return who.find(me) != std::string::npos; };
    const Block original = trailer(0, cond(row.bits));
    vqemu::setCardBlock(card, 7, original);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication_passaddr_hex(h, useKeyB ? 4 : 0, 7, useKeyB ? kKeyB : kKeyA), VQ_OK);

    // Where key B can be read it is no key: after authenticating with it the card refuses everything.
    if (useKeyB && !row.keyBRead.empty()) {
        Block b{};
        EXPECT_EQ(vq_read(h, 7, b.data()), VQ_ERR_ACCESS);
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
        EXPECT_EQ(vq_authentication_passaddr_hex(h, 4, 7, kKeyB), VQ_OK);
        EXPECT_EQ(vq_read(h, 4, b.data()), VQ_ERR_ACCESS);
        return;
    }

    Block read{};
    ASSERT_EQ(vq_read(h, 7, read.data()), VQ_OK);
    Block expected = original;
    std::fill(expected.begin(), expected.begin() + 6, 0);
    if (!has(row.accessRead)) std::fill(expected.begin() + 6, expected.begin() + 10, 0);
    if (!has(row.keyBRead)) std::fill(expected.begin() + 10, expected.end(), 0);
    EXPECT_EQ(hex(read), hex(expected));

    // Write new keys and new access bits (data blocks read-only); only the permitted parts change.
    Block update = trailer(cond("010"), cond(row.bits));
    std::fill(update.begin(), update.begin() + 6, 0x11);
    std::fill(update.begin() + 10, update.end(), 0x22);
    bool any = has(row.keyAWrite) || has(row.accessWrite) || has(row.keyBWrite);
    EXPECT_EQ(vq_write(h, 7, update.data()), any ? VQ_OK : VQ_ERR_ACCESS);
    Block stored = *vqemu::cardBlock(card, 7);
    EXPECT_EQ(stored[0], has(row.keyAWrite) ? 0x11 : original[0]);
    EXPECT_EQ(stored[6], has(row.accessWrite) ? update[6] : original[6]);
    EXPECT_EQ(stored[10], has(row.keyBWrite) ? 0x22 : original[10]);
}

INSTANTIATE_TEST_SUITE_P(Datasheet, TrailerConditions,
                         ::testing::Combine(::testing::Values(TrailerRow{"000", "A", "A", "", "A", "A"},
                                                              TrailerRow{"010", "", "A", "", "A", ""},
                                                              TrailerRow{"100", "B", "AB", "", "", "B"},
                                                              TrailerRow{"110", "", "AB", "", "", ""},
                                                              TrailerRow{"001", "A", "A", "A", "A", "A"},
                                                              TrailerRow{"011", "B", "AB", "B", "", "B"},
                                                              TrailerRow{"101", "", "AB", "B", "", ""},
                                                              TrailerRow{"111", "", "AB", "", "", ""}),
                                            ::testing::Bool()));

TEST_F(EmulatorTest, MalformedAccessBitsBlockTheSector) {
    selectAndAuth(1);
    // The inverted copy of C3 is wrong: the card takes the write and the sector is lost.
    ASSERT_EQ(vq_write_hex(h, 7, "5E2D9C417A0BFF0781695E2D9C417A0B"), VQ_OK);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_ERR_AUTH);
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 2), VQ_OK); // other sectors are untouched
}

TEST_F(EmulatorTest, ReadAndWriteStayInsideTheAuthenticatedSector) {
    selectAndAuth(1);
    const char* data = "00112233445566778899AABBCCDDEEFF";
    ASSERT_EQ(vq_write_hex(h, 5, data), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE + 4];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(vq_read_hex(h, 5, text), VQ_OK);
    EXPECT_STREQ(text, data);
    EXPECT_EQ(text[VQ_BLOCK_HEX_SIZE], '#');
    uint8_t bytes[16] = {'T', 'A', 'P', 'L', 'A', 'B'};
    ASSERT_EQ(vq_write(h, 6, bytes), VQ_OK);
    EXPECT_EQ(vqemu::cardBlock(card, 6)->at(0), 'T');

    EXPECT_EQ(vq_read_hex(h, 8, text), VQ_ERR_NOT_SELECTED); // sector 2
    selectAndAuth(1);
    EXPECT_EQ(vq_read_hex(h, 64, text), VQ_ERR_ARG); // past a 1K card
    selectAndAuth(1);
    for (const char* bad : {"00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFF0",
                            "00112233445566778899AABBCCDDEEFG", ""})
        EXPECT_EQ(vq_write_hex(h, 5, bad), VQ_ERR_ARG) << bad;
    EXPECT_EQ(vq_authentication(h, 0, 16), VQ_ERR_ARG);         // no sector 16 on a 1K card
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_ERR_NOT_SELECTED); // and the card fell back to idle
    selectAndAuth(1);
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, 200, "5E2D9C417A0B"), VQ_ERR_ARG);
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_ERR_NOT_SELECTED);
}

TEST_F(EmulatorTest, S70LargeSectorsUseGroupsOfFiveBlocks) {
    vqemu::clearField();
    card = vqemu::placeCard(CardKind::MifareS70);
    // Sector 35 starts at block 176; its trailer is block 191. Group 1 (blocks 181-185) read-only.
    Block t = trailer(0, cond("001"));
    auto bits = common::encodeAccessBits({0, cond("010"), 0, cond("001")});
    std::copy(bits.begin(), bits.end(), t.begin() + 6);
    vqemu::setCardBlock(card, 191, t);
    const char* data = "0102030405060708090A0B0C0D0E0F10";
    for (int block : {176, 180, 181, 185, 186, 190}) {
        uint32_t serial = 0;
        ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
        ASSERT_EQ(vq_authentication_passaddr_hex(h, 0, 191, kKeyA), VQ_OK);
        bool readOnly = block >= 181 && block <= 185;
        EXPECT_EQ(vq_write_hex(h, static_cast<uint8_t>(block), data), readOnly ? VQ_ERR_ACCESS : VQ_OK)
            << block;
    }
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 39), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 255, text), VQ_OK);
    EXPECT_STREQ(text, "000000000000FF0780695E2D9C417A0B");
}

TEST_F(EmulatorTest, Fm11rf32SectorsWithAKeyPassedInTheCall) {
    vqemu::clearField();
    card = vqemu::placeCard(CardKind::Fm11rf32, 0x01020304);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication_passaddr_hex(h, 0, 255, "5E2D9C417A0B"), VQ_OK); // sector 63
    ASSERT_EQ(vq_write_hex(h, 252, "FFEEDDCCBBAA99887766554433221100"), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 252, text), VQ_OK);
    EXPECT_STREQ(text, "FFEEDDCCBBAA99887766554433221100");
    EXPECT_EQ(vqemu::cardBlockCount(card), 256);
}

TEST_F(EmulatorTest, CardsWithoutAMemoryModelAnswerNotSupported) {
    vqemu::clearField();
    vqemu::placeCard(CardKind::MifarePro);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 0), VQ_ERR_NOT_SUPPORTED);
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 1, text), VQ_ERR_NOT_SUPPORTED);
}

// A torn write takes the card out of the field with the block as it was or
// as written, as the test chooses; the card is kept aside with its memory
// and put back as from a fresh power-up. A stuck block acknowledges writes
// and keeps what it held.
TEST_F(EmulatorTest, TornWritesAndStuckBlocks) {
    const Block written = [] {
        Block b;
        b.fill(0x5A);
        return b;
    }();
    for (const auto leaves : {vqemu::TornBlock::Old, vqemu::TornBlock::New}) {
        SCOPED_TRACE(leaves == vqemu::TornBlock::Old ? "old" : "new");
        const Block before = *vqemu::cardBlock(card, 4);
        ASSERT_EQ(vq_reset(h, 1), VQ_OK); // every card idle again
        selectAndAuth(1);
        ASSERT_TRUE(vqemu::tearWrite(card, leaves));
        EXPECT_EQ(vq_write(h, 4, written.data()), VQ_NO_CARD);
        EXPECT_TRUE(vqemu::cardsInField().empty());
        EXPECT_EQ(vqemu::cardsAside(), std::vector<vqemu::CardId>{card});
        uint32_t serial = 0;
        EXPECT_EQ(vq_card(h, 1, &serial), VQ_NO_CARD) << "nothing on the reader";
        EXPECT_EQ(*vqemu::cardBlock(card, 4), leaves == vqemu::TornBlock::Old ? before : written);
        ASSERT_TRUE(vqemu::putBack(card));
        EXPECT_TRUE(vqemu::cardsAside().empty());
        selectAndAuth(1);
        Block read{};
        ASSERT_EQ(vq_read(h, 4, read.data()), VQ_OK);
        EXPECT_EQ(read, *vqemu::cardBlock(card, 4));
        EXPECT_EQ(vq_write(h, 5, written.data()), VQ_OK) << "a tear is one write only";
    }
    // The tear after two more writes: those two go through.
    ASSERT_EQ(vq_reset(h, 1), VQ_OK);
    selectAndAuth(1);
    ASSERT_TRUE(vqemu::tearWrite(card, vqemu::TornBlock::Old, 2));
    EXPECT_EQ(vq_write(h, 4, written.data()), VQ_OK);
    EXPECT_EQ(vq_write(h, 5, written.data()), VQ_OK);
    EXPECT_EQ(vq_write(h, 6, written.data()), VQ_NO_CARD);
    ASSERT_TRUE(vqemu::putBack(card));

    ASSERT_TRUE(vqemu::setStuckBlock(card, 6, true));
    EXPECT_FALSE(vqemu::setStuckBlock(card, 64, true));
    const Block kept = *vqemu::cardBlock(card, 6);
    ASSERT_EQ(vq_reset(h, 1), VQ_OK);
    selectAndAuth(1);
    EXPECT_EQ(vq_write(h, 6, written.data()), VQ_OK);
    EXPECT_EQ(*vqemu::cardBlock(card, 6), kept);
    ASSERT_TRUE(vqemu::setStuckBlock(card, 6, false));
    EXPECT_EQ(vq_write(h, 6, written.data()), VQ_OK);
    EXPECT_EQ(*vqemu::cardBlock(card, 6), written);
}
