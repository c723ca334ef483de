#include "cards/answer_to_reset.h"
#include "cards/status_word.h"
#include "readerapi/reader.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> bytes(std::string_view hex) {
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    auto result = readerapi::fromHex(digits);
    EXPECT_TRUE(result.ok()) << hex;
    return result.valueOr({});
}

struct AtrCase {
    const char* atr;
    const char* line;
};

TEST(AnswerToReset, DescribesWellFormedAnswers) {
    const AtrCase cases[] = {
        {"3B 02 14 50", "ATR: direct convention; T=0; historical bytes 14 50"},
        {"3F 00", "ATR: inverse convention; T=0; no historical bytes"},
        {"3B 11 96 80", "ATR: direct convention; T=0; TA1=96 (Fi 512, Di 32); historical bytes 80"},
        // The contactless storage-card answer of PC/SC readers: T=0 and T=1 offered, so a check byte.
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A",
         "ATR: direct convention; T=0, T=1; TD1=80 TD2=01; historical bytes 80 4F 0C A0 00 00 03 06 03 00 01 "
         "00 00 "
         "00 00; TCK 6A correct"},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6B",
         "ATR: direct convention; T=0, T=1; TD1=80 TD2=01; historical bytes 80 4F 0C A0 00 00 03 06 03 00 01 "
         "00 00 "
         "00 00; TCK 6B wrong"},
        // Global interface bytes (T=15) are not a protocol the card offers.
        {"3B 80 81 1F 07 19",
         "ATR: direct convention; T=1; TD1=81 TD2=1F TA3=07; no historical bytes; TCK 19 correct"},
    };
    for (const auto& c : cases) {
        const auto atr = cards::AnswerToReset::decode(bytes(c.atr));
        EXPECT_TRUE(atr.valid()) << c.atr << ": " << atr.error();
        EXPECT_EQ(atr.describe(), c.line) << c.atr;
    }
}

TEST(AnswerToReset, NamesWhatIsWrongWithAMalformedAnswer) {
    const AtrCase cases[] = {
        {"", "ATR not understood: empty answer to reset"},
        {"3A 00", "ATR not understood: TS 3A is neither 3B nor 3F"},
        {"3B", "ATR not understood: the answer to reset ends before T0"},
        {"3B 8F 80", "ATR not understood: the answer to reset ends inside its interface bytes"},
        {"3B 05 01 02", "ATR not understood: T0 announces 5 historical bytes, the answer holds 2"},
        {"3B 80 01", "ATR not understood: the check byte TCK is missing"},
        {"3B 00 00", "ATR not understood: 1 byte(s) after the end of the answer to reset"},
    };
    for (const auto& c : cases) {
        const auto atr = cards::AnswerToReset::decode(bytes(c.atr));
        EXPECT_FALSE(atr.valid()) << c.atr;
        EXPECT_EQ(atr.describe(), c.line) << c.atr;
    }
}

TEST(AnswerToReset, GivesItsParts) {
    const auto atr =
        cards::AnswerToReset::decode(bytes("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"));
    ASSERT_TRUE(atr.valid());
    EXPECT_EQ(atr.convention(), cards::AnswerToReset::Convention::Direct);
    EXPECT_EQ(atr.protocols(), (std::vector<int>{0, 1}));
    ASSERT_EQ(atr.interfaceBytes().size(), 2u);
    EXPECT_EQ(atr.interfaceBytes()[1].name, "TD2");
    EXPECT_EQ(atr.historicalBytes().size(), 15u);
    EXPECT_EQ(atr.checkByte(), 0x6A);
    EXPECT_TRUE(atr.checkByteCorrect());
}

TEST(AnswerToSelect, DescribesTheCardsAnswer) {
    const AtrCase cases[] = {
        {"06 75 77 81 02 80",
         "ATS: frames up to 64 bytes; TA=77 TB=81 (FWI 8, SFGI 1) TC=02; historical bytes 80"},
        {"01", "ATS: frames up to 32 bytes; no historical bytes"},
        {"05 08 4A 43 4F", "ATS: frames up to 256 bytes; historical bytes 4A 43 4F"},
        {"", "ATS not understood: empty answer to select"},
        {"06 75 77", "ATS not understood: TL says 6 bytes, the answer holds 3"},
        {"03 70 00", "ATS not understood: the answer to select ends inside its interface bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cards::AnswerToSelect::decode(bytes(c.atr)).describe(), c.line) << c.atr;
}

TEST(TypeBAnswer, NamesIdentifierAndFrameSize) {
    const AtrCase cases[] = {
        {"50 12 34 56 78 00 00 00 00 00 71 71 00",
         "ATQB: identifier 12345678; application data 00000000; frames up to 128 bytes; ISO/IEC 14443-4"},
        {"50 12 34 56 78 AA BB CC DD 00 20 41",
         "ATQB: identifier 12345678; application data AABBCCDD; frames up to 32 bytes; not ISO/IEC 14443-4"},
        {"50 12 34", "ATQB not understood: 3 bytes, fewer than 12"},
        {"00 12 34 56 78 00 00 00 00 00 71 71", "ATQB not understood: it starts with 00, not 50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cards::describeTypeBAnswer(bytes(c.atr)), c.line) << c.atr;
}

TEST(StatusWord, SaysWhatTheCardMeant) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x9000, "9000: success"},
        {0x6A82, "6A82: file or application not found"},
        {0x6D00, "6D00: instruction code not supported or invalid"},
        {0x6E00, "6E00: class not supported"},
        {0x6700, "6700: wrong length"},
        {0x6110, "6110: 16 more bytes available (GET RESPONSE)"},
        {0x6C08, "6C08: wrong Le, 8 bytes available"},
        {0x63C2, "63C2: verification failed, 2 tries left"},
        {0x6A99, "6A99: wrong parameters"},
        {0x9100, "9100: proprietary status word"},
        {0x1234, "1234: not a status word of ISO/IEC 7816-4"},
    };
    for (const auto& [sw, text] : cases)
        EXPECT_EQ(cards::statusWordMeaning(sw), text);
}

TEST(StatusWord, IsTakenFromTheEndOfAnAnswer) {
    const std::pair<const char*, const char*> cases[] = {
        {"0102039000", "9000: success"},
        {"6a82", "6A82: file or application not found"},
        {"", "no status word in the answer"},
        {"900", "no status word in the answer"},
        {"01XY00", "the answer does not end in a status word"},
    };
    for (const auto& [answer, text] : cases)
        EXPECT_EQ(cards::answerStatusMeaning(answer), text) << answer;
}

} // namespace
