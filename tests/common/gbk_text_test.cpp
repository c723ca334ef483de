#include "common/gbk_text.h"

#include <gtest/gtest.h>

namespace {

using common::fromGbk;
using common::gbkLength;
using common::NotInGbk;
using common::toGbk;

TEST(GbkText, EncodesAsciiAndChineseAsTheReaderHoldsThem) {
    struct Case {
        std::string utf8;
        std::string gbk;
    };
    const Case cases[] = {
        {"", ""},
        {"TAPLAB 01", "TAPLAB 01"},
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"读写器A", "\xB6\xC1\xD0\xB4\xC6\xF7"
                    "A"},
        {"€", "\x80"}, // the code page's one single-byte sign above ASCII
    };
    for (const Case& c : cases) {
        const auto encoded = toGbk(c.utf8);
        ASSERT_TRUE(std::holds_alternative<std::string>(encoded)) << c.utf8;
        EXPECT_EQ(std::get<std::string>(encoded), c.gbk) << c.utf8;
        EXPECT_EQ(fromGbk(c.gbk), c.utf8);
        EXPECT_EQ(gbkLength(c.utf8), c.gbk.size()) << c.utf8;
    }
}

TEST(GbkText, RefusesTheFirstCharacterItCannotHold) {
    struct Case {
        std::string utf8;
        std::string character;
        std::size_t offset;
    };
    const Case cases[] = {
        {"ab😀cd", "😀", 2},
        {"中\xE2\x82", "\xE2\x82", 3},         // cut off in the middle of a character
        {"\xFF", "\xFF", 0},                   // not UTF-8 at all
        {"ok\xEF\xBF\xBD", "\xEF\xBF\xBD", 2}, // what a read makes of bytes that are no text
    };
    for (const Case& c : cases) {
        const auto encoded = toGbk(c.utf8);
        ASSERT_TRUE(std::holds_alternative<NotInGbk>(encoded)) << c.utf8;
        EXPECT_EQ(std::get<NotInGbk>(encoded).character, c.character);
        EXPECT_EQ(std::get<NotInGbk>(encoded).offset, c.offset);
    }
}

TEST(GbkText, BytesThatAreNoTextStayVisible) {
    // A stray trail byte, a lead byte without its second byte at the end.
    EXPECT_EQ(fromGbk("A\xFF"
                      "B\xD6"),
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD");
}

TEST(GbkText, CountsBytesAsTheBlockHoldsThem) {
    EXPECT_EQ(gbkLength("中文中文中文中文"), 16u); // eight characters fill a block
    EXPECT_EQ(gbkLength("a😀b"), 4u);               // the one it cannot hold counts two
}

} // namespace
