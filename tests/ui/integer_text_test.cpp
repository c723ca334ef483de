/*
 * Tests the text-to-number helpers: parseInt and parseUnsigned accept only a whole decimal number
 * with optional surrounding spaces or tabs and one leading sign, returning nullopt for anything
 * else or on overflow, while leadingInt reads whatever number a text begins with and clamps it to
 * the int range.
 */
#include "gtest_printers.h"
#include "ui/integer_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct IntCase {
    const char* text;
    std::optional<int> expected;
};

class ParseIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ParseIntTest, ConvertsOnlyWholeDecimalIntegers) {
    EXPECT_EQ(ui::parseInt(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Spaces and tabs around the number pass, but a newline before it or a blank between sign and
// digits does not; hex, fractions and full-width digits are refused, and the accepted range is
// exactly INT_MIN to INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntTest,
    testing::Values(IntCase{"0", 0}, IntCase{"42", 42}, IntCase{" \t-17 \t", -17}, IntCase{"+5", 5},
                    IntCase{"-0", 0}, IntCase{"007", 7}, IntCase{"2147483647", INT_MAX},
                    IntCase{"-2147483648", INT_MIN}, IntCase{"2147483648", std::nullopt},
                    IntCase{"-2147483649", std::nullopt}, IntCase{"99999999999999999999999", std::nullopt},
                    IntCase{"", std::nullopt}, IntCase{"  ", std::nullopt}, IntCase{"-", std::nullopt},
                    IntCase{"- 5", std::nullopt}, IntCase{"+-5", std::nullopt}, IntCase{"1 2", std::nullopt},
                    IntCase{"12a", std::nullopt}, IntCase{"0x10", std::nullopt}, IntCase{"1.5", std::nullopt},
                    IntCase{"\n5", std::nullopt}, IntCase{"１２", std::nullopt}));

struct UnsignedCase {
    const char* text;
    std::optional<unsigned> expected;
};

class ParseUnsignedTest : public testing::TestWithParam<UnsignedCase> {};

TEST_P(ParseUnsignedTest, RefusesSignsAndOverflow) {
    EXPECT_EQ(ui::parseUnsigned(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Only a minus sign is refused: "+7" passes but "-0" fails even though its value is zero.
INSTANTIATE_TEST_SUITE_P(Texts, ParseUnsignedTest,
                         testing::Values(UnsignedCase{" 12 ", 12u}, UnsignedCase{"+7", 7u},
                                         UnsignedCase{"4294967295", UINT_MAX},
                                         UnsignedCase{"4294967296", std::nullopt},
                                         UnsignedCase{"-1", std::nullopt}, UnsignedCase{"-0", std::nullopt},
                                         UnsignedCase{"abc", std::nullopt}));

// Unlike parseInt, reading stops at the first non-digit and gives 0 when no digits start the text;
// "0x1F" reads as 0 from its leading zero, and values beyond int clamp to INT_MAX or INT_MIN.
TEST(LeadingInt, ReadsTheDigitsATextBeginsWith) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"12ab", 12},
        {" 7", 7},
        {"-1", -1},
        {"+3x", 3},
        {"abc", 0},
        {"", 0},
        {"- 4", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"0x1F", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ui::leadingInt(QString::fromUtf8(text)), value) << text;
}

} // namespace
