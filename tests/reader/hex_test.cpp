#include "vqrf32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

TEST(HexConversion, BytesToUpperCaseDigitsWithTerminator) {
    const uint8_t bytes[] = {0x00, 0x5E, 0xAB, 0xFF};
    char text[12];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(hex_a(bytes, text, 4), VQ_OK);
    EXPECT_STREQ(text, "005EABFF");
    EXPECT_EQ(text[9], '#'); // nothing written past 2n + 1

    ASSERT_EQ(hex_a(bytes, text, 0), VQ_OK);
    EXPECT_STREQ(text, "");
}

struct DigitsCase {
    const char* text;
    int32_t count;
    int16_t status;
    std::string bytes; // expected output, as hex, when status is 0
};

class DigitsToBytes : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(DigitsToBytes, ConvertsOrRejectsWithoutTouchingOutput) {
    const DigitsCase& c = GetParam();
    std::array<uint8_t, 8> out;
    out.fill(0xEE);
    ASSERT_EQ(a_hex(c.text, out.data(), c.count), c.status);
    if (c.status != VQ_OK) {
        for (uint8_t b : out)
            EXPECT_EQ(b, 0xEE);
        return;
    }
    char back[17] = {};
    hex_a(out.data(), back, static_cast<int32_t>(c.bytes.size() / 2));
    EXPECT_EQ(std::string(back), c.bytes);
    EXPECT_EQ(out[c.bytes.size() / 2], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DigitsToBytes,
    ::testing::Values(DigitsCase{"5e2d9C417A0b", 12, VQ_OK, "5E2D9C417A0B"}, // either case
                      DigitsCase{"ABC", 3, VQ_OK, "AB"},                     // odd count: last digit unread
                      DigitsCase{"A", 1, VQ_OK, ""},                         //
                      DigitsCase{"AB", 3, VQ_OK, "AB"},      // the unread last digit need not be there
                      DigitsCase{"", 0, VQ_OK, ""},          //
                      DigitsCase{"12G4", 4, VQ_ERR_ARG, ""}, // not a digit
                      DigitsCase{"12 4", 4, VQ_ERR_ARG, ""}, //
                      DigitsCase{"12", 4, VQ_ERR_ARG, ""},   // text shorter than the count
                      DigitsCase{"1234", -2, VQ_ERR_ARG, ""}));

TEST(HexConversion, NullPointersAreRefused) {
    uint8_t b[2] = {};
    char t[5] = {};
    EXPECT_EQ(hex_a(nullptr, t, 2), VQ_ERR_ARG);
    EXPECT_EQ(hex_a(b, nullptr, 2), VQ_ERR_ARG);
    EXPECT_EQ(hex_a(b, t, -1), VQ_ERR_ARG);
    EXPECT_EQ(a_hex(nullptr, b, 2), VQ_ERR_ARG);
    EXPECT_EQ(a_hex("12", nullptr, 2), VQ_ERR_ARG);
}
