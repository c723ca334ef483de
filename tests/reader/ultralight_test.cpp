// MIFARE Ultralight through the C API: four pages a read, the compatibility
// write, read-only serial pages, lock bits and one-time-programmable bits.
#include "emulator/field_config.h"
#include "emulator_fixture.h"

#include <cstdio>
#include <fstream>

using vqemu::Block;
using vqemu::CardKind;

namespace {

// The 32 digits fill all 16 bytes of a block. EXPECT is used rather than ASSERT because this
// helper returns a value.
Block blockFromHex(const std::string& digits32) {
    Block b{};
    EXPECT_EQ(a_hex(digits32.c_str(), b.data(), 32), VQ_OK) << digits32;
    return b;
}

// `hex_a` writes two digits per byte and then a terminator, so the string gets one extra byte that
// `pop_back` removes.
std::string hex(const uint8_t* bytes, int count) {
    std::string text(2 * static_cast<size_t>(count) + 1, '\0');
    hex_a(bytes, text.data(), count);
    text.pop_back();
    return text;
}

class Ultralight : public EmulatorTest {
protected:
    // The field is cleared and a single Ultralight card with serial 0x44332211 is placed, then
    // selected, so each test starts with a selected card.
    void SetUp() override {
        EmulatorTest::SetUp();
        vqemu::clearField();
        card = vqemu::placeCard(CardKind::Ultralight, 0x44332211);
        select();
    }
    void select() {
        uint32_t serial = 0;
        ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    }
    // The page as the card stores it, as 8 digits.
    std::string page(int p) const { return hex(vqemu::cardBlock(card, p)->data(), 4); }
    // Stores 16 pages given as 128 digits, past every rule.
    void setPages(const std::string& digits128) {
        // Page p takes digits 8p to 8p+7. The control API's block is 16 bytes, but only the first
        // four may be nonzero, hence the 24 padding zeros.
        for (int p = 0; p < 16; ++p)
            ASSERT_TRUE(vqemu::setCardBlock(
                card, p,
                blockFromHex(digits128.substr(8 * static_cast<size_t>(p), 8) + std::string(24, '0'))));
    }
};

// Both cascade levels are selected before reading, so the two serials can be checked against pages
// 0 to 2.
TEST_F(Ultralight, SerialPagesHoldBothCascadeLevelsWithTheirCheckBytes) {
    uint16_t tag = 0;
    uint32_t first = 0, second = 0;
    uint8_t size = 0;
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    ASSERT_EQ(vq_anticoll(h, 0, &first), VQ_OK);
    ASSERT_EQ(vq_select(h, first, &size), VQ_OK);
    ASSERT_EQ(vq_anticoll2(h, 0, &second), VQ_OK);
    ASSERT_EQ(vq_select2(h, second, &size), VQ_OK);
    Block pages{};
    ASSERT_EQ(vq_read(h, 0, pages.data()), VQ_OK);
    auto byteOf = [](uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); };
    // Page 0: the three bytes after the cascade tag, then their check byte with the tag.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[static_cast<size_t>(i)], byteOf(first, i + 1));
    EXPECT_EQ(pages[3], byteOf(first, 0) ^ byteOf(first, 1) ^ byteOf(first, 2) ^ byteOf(first, 3));
    // Page 1: the second level; page 2 begins with its check byte.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages[static_cast<size_t>(4 + i)], byteOf(second, i));
    EXPECT_EQ(pages[8], byteOf(second, 0) ^ byteOf(second, 1) ^ byteOf(second, 2) ^ byteOf(second, 3));
    // Bytes 10 to 15 are the last two bytes of page 2 and all of page 3. On a new card they are
    // all zero.
    EXPECT_EQ(hex(pages.data() + 10, 6), "000000000000") << "no lock bits, no OTP bits";
    EXPECT_EQ(vqemu::cardBlockCount(card), 16);
    // The control API shows a page as four bytes and twelve zeros, and stores nothing else.
    EXPECT_EQ(hex(vqemu::cardBlock(card, 1)->data(), 16), hex(pages.data() + 4, 4) + std::string(24, '0'));
    // Setting a nonzero byte outside a page's four is refused, and so is page 16, the first one
    // past the end.
    EXPECT_FALSE(vqemu::setCardBlock(card, 4, blockFromHex("00000000" + std::string(23, '0') + "1")));
    EXPECT_FALSE(vqemu::setCardBlock(card, 16, Block{}));
    EXPECT_FALSE(vqemu::cardBlock(card, 16));
}

// Page p is filled with bytes 16p to 16p+3, so page 2 reads as 20212223. A read of page 14 returns
// pages 14, 15, 0 and 1.
TEST_F(Ultralight, ReadAnswersFourPagesAndWrapsAfterPage15) {
    std::string all;
    for (int p = 0; p < 16; ++p)
        for (int i = 0; i < 4; ++i)
            all += hex(std::array<uint8_t, 1>{static_cast<uint8_t>(16 * p + i)}.data(), 1);
    setPages(all);
    for (int p = 0; p < 16; ++p) {
        char text[VQ_BLOCK_HEX_SIZE];
        ASSERT_EQ(vq_read_hex(h, static_cast<uint8_t>(p), text), VQ_OK) << p;
        std::string expected;
        for (int i = 0; i < 4; ++i)
            expected += all.substr(8 * static_cast<size_t>((p + i) % 16), 8);
        EXPECT_EQ(text, expected) << "page " << p;
    }
}

// Both an out-of-range read and an out-of-range write are refused with VQ_ERR_ARG, and either
// refusal drops the card out of the selected state. The next read therefore fails with
// VQ_ERR_NOT_SELECTED, and `select` brings the card back before the next step.
TEST_F(Ultralight, PagesPast15AreRefusedAndTheCardFallsBackToIdle) {
    char text[VQ_BLOCK_HEX_SIZE];
    for (uint8_t p : {uint8_t{16}, uint8_t{255}}) {
        EXPECT_EQ(vq_read_hex(h, p, text), VQ_ERR_ARG);
        EXPECT_EQ(vq_read_hex(h, 4, text), VQ_ERR_NOT_SELECTED);
        select();
        EXPECT_EQ(vq_write_hex(h, p, "11223344000000000000000000000000"), VQ_ERR_ARG);
        EXPECT_EQ(vq_read_hex(h, 4, text), VQ_ERR_NOT_SELECTED);
        select();
    }
}

TEST_F(Ultralight, CompatibilityWriteStoresTheFirstFourBytesInThePage) {
    // Sixteen bytes are sent, but only 00112233 lands in page 5. Page 6 stays zero.
    ASSERT_EQ(vq_write_hex(h, 5, "00112233445566778899AABBCCDDEEFF"), VQ_OK);
    EXPECT_EQ(page(5), "00112233");
    EXPECT_EQ(page(6), "00000000");
    Block data = blockFromHex("CAFEBABE" + std::string(24, 'F'));
    ASSERT_EQ(vq_write(h, 15, data.data()), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    // A read of page 4 covers pages 4 to 7, so the write appears as the second group of eight
    // digits.
    ASSERT_EQ(vq_read_hex(h, 4, text), VQ_OK);
    EXPECT_STREQ(text, "00000000001122330000000000000000");
    ASSERT_EQ(vq_read_hex(h, 15, text), VQ_OK);
    EXPECT_EQ(std::string(text).substr(0, 8), "CAFEBABE");
    // Pages 0 to 3 follow page 15 in the read, so digits 8 to 15 are the serial page 0.
    EXPECT_EQ(std::string(text).substr(8, 8), page(0)) << "wraps to the serial page";
}

struct WriteCase {
    const char* name;
    const char* page2; // BCC1, internal byte, lock byte 0, lock byte 1 before the write
    const char* page3; // OTP bytes before the write
    int page;
    const char* data; // the four bytes sent (the other twelve are zero)
    int16_t status;
    const char* after; // the page written, as stored afterwards
};

// This gives each parameter its case name in gtest's failure output.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class UltralightWrites : public Ultralight, public ::testing::WithParamInterface<WriteCase> {};

// Pages 0 and 1 are fixed, and pages 2 and 3 come from the case. The 96 digits of '5' fill pages 4
// to 15 with 0x55 bytes, so "55555555" marks a page left untouched.
TEST_P(UltralightWrites, FollowTheLockAndOneTimeRules) {
    const WriteCase& c = GetParam();
    setPages(std::string("04A1B2C7") + "D4E5F6A7" + c.page2 + c.page3 + std::string(96, '5'));
    const std::string before = page(c.page);
    EXPECT_EQ(
        vq_write_hex(h, static_cast<uint8_t>(c.page), (std::string(c.data) + std::string(24, '0')).c_str()),
        c.status);
    EXPECT_EQ(page(c.page), c.after);
    if (c.status != VQ_OK) {
        EXPECT_EQ(page(c.page), before);
        char text[VQ_BLOCK_HEX_SIZE];
        // A refused write leaves the page unchanged and the card no longer selected.
        EXPECT_EQ(vq_read_hex(h, 4, text), VQ_ERR_NOT_SELECTED) << "a refusing card is idle";
    }
}

// In these cases, new bits are ORed into the OTP page: 0F0000F0 | 30000001 gives 3F0000F1. Page 2
// keeps its first two bytes and ORs in its lock bytes, with some bits frozen. With 0x02 set, F8 FF
// gives 0A FC, because the high four bits of the third byte and the low two bits of the fourth
// stay as they were. With 0x04 set, F0 FF gives F4 03.
INSTANTIATE_TEST_SUITE_P(
    Datasheet, UltralightWrites,
    ::testing::Values(
        WriteCase{"serial page 0", "A4480000", "00000000", 0, "FFFFFFFF", VQ_ERR_ACCESS, "04A1B2C7"},
        WriteCase{"serial page 1", "A4480000", "00000000", 1, "00000000", VQ_ERR_ACCESS, "D4E5F6A7"},
        WriteCase{"data page", "A4480000", "00000000", 7, "0BADF00D", VQ_OK, "0BADF00D"},
        WriteCase{"OTP bits are ORed in", "A4480000", "0F0000F0", 3, "30000001", VQ_OK, "3F0000F1"},
        WriteCase{"OTP bits are never cleared", "A4480000", "0F0000F0", 3, "00000000", VQ_OK, "0F0000F0"},
        WriteCase{"L-OTP locks the OTP page", "A4480800", "0F0000F0", 3, "FFFFFFFF", VQ_ERR_ACCESS,
                  "0F0000F0"},
        WriteCase{"L4 locks page 4", "A4481000", "00000000", 4, "12345678", VQ_ERR_ACCESS, "55555555"},
        WriteCase{"L7 leaves page 8", "A4488000", "00000000", 8, "12345678", VQ_OK, "12345678"},
        WriteCase{"L8 locks page 8", "A4480001", "00000000", 8, "12345678", VQ_ERR_ACCESS, "55555555"},
        WriteCase{"L15 locks page 15", "A4480080", "00000000", 15, "12345678", VQ_ERR_ACCESS, "55555555"},
        WriteCase{"lock bits are ORed in, the first two bytes kept", "A4481000", "00000000", 2, "FFFF2001",
                  VQ_OK, "A4483001"},
        WriteCase{"lock bits are never cleared", "A448FFFF", "00000000", 2, "00000000", VQ_OK, "A448FFFF"},
        WriteCase{"block-locking bits are set like the others", "A4480000", "00000000", 2, "00000700", VQ_OK,
                  "A4480700"},
        WriteCase{"BL-OTP freezes L-OTP", "A4480100", "00000000", 2, "00000900", VQ_OK, "A4480100"},
        WriteCase{"BL9-4 freezes L4 to L9 only", "A4480200", "00000000", 2, "0000F8FF", VQ_OK, "A4480AFC"},
        WriteCase{"BL15-10 freezes L10 to L15 only", "A4480400", "00000000", 2, "0000F0FF", VQ_OK,
                  "A448F403"}),
    [](const auto& param) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character is replaced with an underscore.
        std::string n = param.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Authentication and value operations are refused as unsupported. Unlike an out-of-range or locked
// write, they leave the card selected.
TEST_F(Ultralight, HasNoKeysAndNoValueBlocks) {
    EXPECT_EQ(vq_authentication(h, 0, 0), VQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, 3, "5E2D9C417A0B"), VQ_ERR_NOT_SUPPORTED);
    int32_t value = 0;
    EXPECT_EQ(vq_readval(h, 4, &value), VQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vq_initval(h, 4, 1), VQ_ERR_NOT_SUPPORTED);
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 4, text), VQ_OK) << "still selected";
}

TEST(UltralightImage, SixtyFourBytesGiveTheCardItsSerialAndPages) {
    const std::string path = ::testing::TempDir() + "ultralight_card.bin";
    // The image holds 64 bytes, which is 16 pages of 4. Page 0's check byte XORs 0x88 with the
    // three serial bytes, and byte 60 is the first byte of page 15.
    std::vector<char> image(64, 0);
    const char pages0to1[] = {0x04, 0x11, 0x22, static_cast<char>(0x88 ^ 0x04 ^ 0x11 ^ 0x22),
                              0x33, 0x44, 0x55, 0x66};
    std::copy(std::begin(pages0to1), std::end(pages0to1), image.begin());
    image[60] = 'Z';
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    const std::string shortPath = path + ".short";
    // This file is one byte short of 64. It must be reported in `errors` by its path and produce
    // no card.
    std::ofstream(shortPath, std::ios::binary).write(image.data(), 63);

    std::string errors;
    auto cards = vqemu::parseFieldConfig("ultralight:@" + path + ",ultralight:@" + shortPath, errors);
    ASSERT_EQ(cards.size(), 1u);
    // The first serial reads little-endian as 88 04 11 22, and the second comes from page 1's
    // bytes 33 44 55 66.
    EXPECT_EQ(cards[0]->serial(1), 0x22110488u);
    EXPECT_EQ(cards[0]->serial(2), 0x66554433u);
    EXPECT_EQ(cards[0]->storedBlock(15)->at(0), 'Z');
    EXPECT_NE(errors.find(shortPath), std::string::npos);
    std::remove(path.c_str());
    std::remove(shortPath.c_str());
}

} // namespace
