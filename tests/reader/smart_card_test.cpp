// APDUs to the emulated smart cards, through each way the library reaches
// them: the contact seat and SAM slots, the Type A CPU cards (Pro, DES) and
// the Type B card; ISO/IEC 14443-4 chaining, halt, and Type B selection.
#include "emulator_fixture.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

struct Answer {
    int16_t status;
    std::string digits;
};

using Send =
    std::function<int16_t(int32_t h, uint8_t count, const char* digits, uint8_t* length, char* text)>;

Answer exchange(const Send& send, int32_t h, const std::string& command) {
    char text[VQ_ANSWER_HEX_SIZE];
    std::memset(text, '#', sizeof text);
    uint8_t length = 0;
    const int16_t status = send(h, static_cast<uint8_t>(command.size() / 2), command.c_str(), &length, text);
    if (status != VQ_OK) return {status, {}};
    EXPECT_EQ(std::strlen(text), 2 * size_t{length}) << "terminated after its digits";
    return {status, std::string(text, 2 * size_t{length})};
}

const Send kContact = [](int32_t h, uint8_t n, const char* c, uint8_t* l, char* t) {
    return vq_cpuapdu_hex(h, n, c, l, t);
};
const Send kPlain = [](int32_t h, uint8_t n, const char* c, uint8_t* l, char* t) {
    return vq_pro_commandhex(h, n, c, l, t, 7);
};
Send linked(uint8_t frameSize) {
    return [frameSize](int32_t h, uint8_t n, const char* c, uint8_t* l, char* t) {
        return vq_pro_commandlink_hex(h, n, c, l, t, 7, frameSize);
    };
}

std::string atsOf(int32_t h) {
    char text[VQ_ANSWER_HEX_SIZE] = {};
    uint8_t length = 0;
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_OK);
    return std::string(text, 2 * size_t{length});
}

// The card in the field found and activated the way the program's dialogs do it.
void activateDes(int32_t h) {
    uint16_t tag = 0;
    uint32_t serial = 0;
    uint8_t size = 0;
    ASSERT_EQ(vq_request(h, 1, &tag), VQ_OK);
    ASSERT_EQ(tag, 0x0344);
    ASSERT_EQ(vq_anticoll(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_select(h, serial, &size), VQ_OK);
    ASSERT_EQ(vq_anticoll2(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_select2(h, serial, &size), VQ_OK);
    ASSERT_EQ(size, 0x20);
    ASSERT_EQ(atsOf(h), "0B75338002544150444553");
}

void activatePro(int32_t h) {
    ASSERT_EQ(vq_config_card(h, 'A'), VQ_OK);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(atsOf(h), "0B7833800254415050524F");
}

std::array<uint8_t, VQ_REQUEST_B_SIZE> requestB(int32_t h, uint8_t mode, int16_t expected = VQ_OK) {
    std::array<uint8_t, VQ_REQUEST_B_SIZE> answer;
    answer.fill(0xEE);
    EXPECT_EQ(vq_request_b(h, 0, 0, mode, answer.data()), expected);
    return answer;
}

void activateTypeB(int32_t h) {
    ASSERT_EQ(vq_config_card(h, 'B'), VQ_OK);
    const auto answer = requestB(h, 0);
    ASSERT_EQ(vq_attrib(h, answer.data() + 1, 0), VQ_OK);
}

struct Way {
    const char* name;
    std::function<void(int32_t)> activate;
    Send send;
};

const Way kWays[] = {
    {"ContactSeat",
     [](int32_t h) {
         uint8_t length = 0;
         char atr[VQ_ANSWER_HEX_SIZE];
         ASSERT_EQ(vq_cpureset_hex(h, &length, atr), VQ_OK);
     },
     kContact},
    {"Sam2",
     [](int32_t h) {
         uint8_t length = 0;
         char atr[VQ_ANSWER_HEX_SIZE];
         ASSERT_EQ(vq_setcpu(h, 0x0E), VQ_OK);
         ASSERT_EQ(vq_cpureset_hex(h, &length, atr), VQ_OK);
     },
     kContact},
    {"DesLinked", activateDes, linked(56)},
    {"DesPlain", activateDes, kPlain},
    {"ProPlain", activatePro, kPlain},
    {"TypeBLinked", activateTypeB, linked(56)},
};

class Apdus : public EmulatorTest, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        vqemu::clearField();
        const std::string name = GetParam().name;
        if (name.starts_with("Des")) vqemu::placeCard(vqemu::CardKind::MifareDes, 0x11223344);
        if (name.starts_with("Pro")) vqemu::placeCard(vqemu::CardKind::MifarePro);
        if (name.starts_with("TypeB")) vqemu::placeTypeBCard();
        GetParam().activate(h);
    }
    Answer send(const std::string& command) { return exchange(GetParam().send, h, command); }
};

std::string hex2(int byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4 & 15], digits[byte & 15]};
}

// '?' stands for any digit: the challenge is random-looking.
bool matches(const std::string& pattern, const std::string& digits) {
    if (pattern.size() != digits.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != digits[i]) return false;
    return true;
}

TEST_P(Apdus, EveryCardAnswersLikeAnIso7816Card) {
    struct Step {
        const char* command;
        const char* answer;
    };
    const Step steps[] = {
        {"00A4000C023F00", "9000"},             // the MF by its identifier
        {"00B0000010", "6986"},                 // no EF selected
        {"00A4000C020001", "9000"},             // the label
        {"00B0000007", "5441504C4142209000"},   // "TAPLAB "
        {"00D6000001FF", "6982"},               // read-only
        {"00A4000C021234", "6A82"},             // no such file
        {"00A4040C08F05441504C414201", "9000"}, // the application by its name
        {"00A4000C020101", "9000"},             // its 32-byte EF
        {"00D6000404CAFEBABE", "9000"},         // update ...
        {"00B0000008", "00000000CAFEBABE9000"}, // ... and read back
        {"00B0001F02", "006282"},               // one byte left before the end
        {"00B0002001", "6B00"},                 // offset at the end
        {"00D6001E0401020304", "6A84"},         // data past the end
        {"00B0820404", "040506079000"},         // the 240-byte EF by its short identifier
        {"00D6821002ABCD", "9000"},             // updated by it too ...
        {"00B0821002", "ABCD9000"},             // ... and read back
        {"00A40000020101", "6110"},             // FCI, but no Le: it waits
        {"00C0000008", "6F0E8302010180026108"}, // part of it ...
        {"00C0000000", "00208201018801089000"}, // ... and the rest
        {"00C0000008", "6985"},                 // nothing waits any more
        {"00A4000002010100", "6F0E83020101800200208201018801089000"}, // with Le: at once
        {"00A4040C03F05441", "9000"},                                 // by the first bytes of the name
        {"00A4000C020001", "9000"},               // from the application, a file of the MF beside it
        {"00B0000007", "5441504C4142209000"},     // the label again
        {"0084000008", "????????????????9000"},   // a challenge
        {"0084000004", "6700"},                   // of the wrong length
        {"00840000", "6700"},                     // without Le
        {"0012000000", "6D00"},                   // unknown instruction
        {"8084000008", "6E00"},                   // wrong class
        {"00B000", "6700"},                       // too short to be a command
        {"00A4000C0501", "6700"},                 // Lc says more than there is
        {"00A4010C023F00", "6A86"},               // a P1 SELECT does not know
        {"00A40004023F0000", "620483023F009000"}, // the MF's control parameters
        {"00A4000002100105", "6110"},             // an answer longer than Le waits, and none of it comes
        {"0084000000", "6700"},                   // a challenge of 256 bytes
    };
    for (const Step& s : steps) {
        const Answer a = send(s.command);
        EXPECT_EQ(a.status, VQ_OK) << s.command;
        EXPECT_TRUE(matches(s.answer, a.digits)) << s.command << " answered " << a.digits;
    }
    const Answer one = send("0084000008"), two = send("0084000008");
    EXPECT_NE(one.digits, two.digits);
}

TEST_P(Apdus, TheLongFileComesWholeInOneAnswer) {
    ASSERT_EQ(send("00A4040C08F05441504C414201").digits, "9000");
    ASSERT_EQ(send("00A4000C020102").digits, "9000");
    std::string expected;
    for (int i = 0; i < 240; ++i)
        expected += hex2(i);
    const Answer a = send("00B0000000"); // Le 00: whatever there is
    EXPECT_EQ(a.status, VQ_OK);
    EXPECT_EQ(a.digits, expected + "9000");
}

INSTANTIATE_TEST_SUITE_P(Ways, Apdus, ::testing::ValuesIn(kWays),
                         [](const auto& way) { return std::string(way.param.name); });

// ---- ISO/IEC 14443-4 frames ----

class Contactless : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        vqemu::clearField();
    }
    Answer send(const Send& way, const std::string& command) { return exchange(way, h, command); }
    static vqemu::BlockExchange frames() { return vqemu::readerState().lastBlockExchange; }
    // UPDATE BINARY of the whole 240-byte EF: a command of 245 bytes.
    static std::string longUpdate(int fill) {
        std::string command = "00D60000F0";
        for (int i = 0; i < 240; ++i)
            command += hex2(fill);
        return command;
    }
    void selectLongFile(const Send& way) {
        ASSERT_EQ(send(way, "00A4040C08F05441504C414201").digits, "9000");
        ASSERT_EQ(send(way, "00A4000C020102").digits, "9000");
    }
};

TEST_F(Contactless, LongAnswersAndCommandsAreChainedInFramesOfTheSizeAsked) {
    vqemu::placeCard(vqemu::CardKind::MifareDes);
    activateDes(h);
    selectLongFile(kPlain);

    struct Case {
        const char* what;
        Send way;
        int fill;
        int commandBlocks, answerBlocks, largestFrame;
    };
    // 245 command bytes, 242 answer bytes; a frame is PCB, the data and two CRC bytes.
    const Case cases[] = {
        // 56-byte frames: 53 bytes each.
        {"linked 56", linked(56), 0x5A, 5, 5, 56},
        // The DES card takes frames of 64 bytes at most, whatever is asked.
        {"linked 255", linked(255), 0xA5, 5, 1, 248},
        {"linked 16", linked(16), 0x11, 19, 19, 16},
    };
    for (const Case& c : cases) {
        const Answer update = send(c.way, longUpdate(c.fill));
        ASSERT_EQ(update.status, VQ_OK) << c.what;
        EXPECT_EQ(update.digits, "9000") << c.what;
        EXPECT_EQ(frames().commandBlocks, c.commandBlocks) << c.what;
        const Answer read = send(c.way, "00B0000000");
        ASSERT_EQ(read.status, VQ_OK) << c.what;
        std::string expected;
        for (int i = 0; i < 240; ++i)
            expected += hex2(c.fill);
        EXPECT_EQ(read.digits, expected + "9000") << c.what;
        EXPECT_EQ(frames().commandBlocks, 1) << c.what;
        EXPECT_EQ(frames().answerBlocks, c.answerBlocks) << c.what;
        EXPECT_LE(frames().largestFrame, c.largestFrame) << c.what;
    }
    EXPECT_EQ(frames().largestFrame, 16);

    // The plain command follows the card's chained answer in frames of 64
    // bytes, but sends its command in one frame: one the DES card cannot take
    // is refused before the card sees it.
    const Answer read = send(kPlain, "00B0000000");
    EXPECT_EQ(read.status, VQ_OK);
    EXPECT_EQ(read.digits.size(), 2 * 242u);
    EXPECT_EQ(frames().answerBlocks, 4);
    EXPECT_EQ(frames().largestFrame, 64);
    EXPECT_EQ(send(kPlain, longUpdate(0)).status, VQ_ERR_ARG);
    EXPECT_EQ(send(kPlain, "00B0000001").digits, "119000") << "the file kept the last update";
    const std::string longest = "00D60000" + hex2(56) + std::string(2 * 56, '7');
    EXPECT_EQ(send(kPlain, longest).digits, "9000") << "61 bytes fill one 64-byte frame";
    EXPECT_EQ(send(kPlain, longest + "77").status, VQ_ERR_ARG);
}

TEST_F(Contactless, TheProCardTakesLongCommandsInOneFrame) {
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    activatePro(h);
    selectLongFile(kPlain);
    EXPECT_EQ(send(kPlain, longUpdate(0x42)).digits, "9000");
    EXPECT_EQ(frames().commandBlocks, 1);
    EXPECT_EQ(frames().largestFrame, 248);
    EXPECT_EQ(send(linked(56), "00B000EF01").digits, "429000");
}

TEST_F(Contactless, ACommandIsReadForItsCountAndNoFurther) {
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    activatePro(h);
    // Exactly the digits, no terminator: the sanitizer sees any read past them.
    const std::string digits = "0084000008";
    auto exact = std::make_unique<char[]>(digits.size());
    std::memcpy(exact.get(), digits.data(), digits.size());
    uint8_t length = 0;
    char text[VQ_ANSWER_HEX_SIZE];
    EXPECT_EQ(vq_pro_commandlink_hex(h, 5, exact.get(), &length, text, 7, 56), VQ_OK);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(vq_pro_commandhex(h, 5, exact.get(), &length, text, 7), VQ_OK);
    EXPECT_EQ(vq_cpuapdu_hex(h, 5, exact.get(), &length, text), VQ_ERR_NOT_SELECTED)
        << "the seat card is off";
    // An odd digit after the count is not read; a terminator inside it is a short text.
    EXPECT_EQ(vq_pro_commandhex(h, 5, "0084000008F", &length, text, 7), VQ_OK);
    EXPECT_EQ(vq_pro_commandhex(h, 6, "0084000008", &length, text, 7), VQ_ERR_ARG);
    const auto log = vqemu::callLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].args.at(2), "\"0084000008\"");
    EXPECT_EQ(log.back().args.at(2), "\"0084000008\"");
}

TEST_F(Contactless, AHaltedCardAnswersNothingUntilActivatedAgain) {
    const vqemu::CardId des = vqemu::placeCard(vqemu::CardKind::MifareDes);
    activateDes(h);
    ASSERT_EQ(send(kPlain, "0084000008").status, VQ_OK);
    ASSERT_EQ(vq_pro_halt(h), VQ_OK);
    EXPECT_TRUE(vqemu::cardHalted(des));
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(send(linked(56), "0084000008").status, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_pro_halt(h), VQ_ERR_NOT_SELECTED);
    uint8_t length = 0;
    char text[VQ_ANSWER_HEX_SIZE];
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_ERR_NOT_SELECTED);
    uint16_t tag = 0;
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD) << "a halted card wakes only to a request for all";
    activateDes(h);
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_OK);

    // Selected again but not activated: no session until RATS.
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 1, &serial), VQ_OK);
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(atsOf(h), "0B75338002544150444553");
    // The application starts over at activation: no EF is current.
    EXPECT_EQ(send(kPlain, "00B0000001").digits, "6986");
}

TEST_F(Contactless, WhatAnswersWhenNoActivatedCardCan) {
    const vqemu::CardId m1 = vqemu::placeCard(vqemu::CardKind::MifareOne);
    uint8_t length = 0;
    char text[VQ_ANSWER_HEX_SIZE];
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_ERR_NOT_SELECTED) << "nothing selected";
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_ERR_NOT_SUPPORTED) << "a memory card has no RATS";
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_ERR_NOT_SELECTED);
    vqemu::removeCard(m1);

    const vqemu::CardId pro = vqemu::placeCard(vqemu::CardKind::MifarePro);
    activatePro(h);
    ASSERT_EQ(vq_reset(h, 0), VQ_OK); // the field off
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_NO_CARD);
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_NO_CARD);
    activatePro(h);
    vqemu::removeCard(pro);
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_NO_CARD) << "the card left the field";
    EXPECT_EQ(vq_pro_halt(h), VQ_NO_CARD);
}

// ---- Type B ----

TEST_F(Contactless, TypeBCardsAnswerInTypeBModeWithTheirIdentifier) {
    const vqemu::CardId typeB = vqemu::placeTypeBCard({0x11, 0x22, 0x33, 0x44});
    EXPECT_FALSE(vqemu::cardKind(typeB)) << "no family of the program's table";
    requestB(h, 0, VQ_NO_CARD); // the reader is in Type A mode
    uint16_t tag = 0;
    ASSERT_EQ(vq_config_card(h, 'B'), VQ_OK);

    const auto answer = requestB(h, 0);
    // 50, the identifier, AFI 00, CRC_B of the application's name, one
    // application, protocol info: 106 kbit/s, 64-byte frames, FWI 8 and CID, SFGI 0.
    const uint8_t expected[] = {0x50, 0x11, 0x22, 0x33, 0x44, 0x00, 0xBF, 0x17, 0x01, 0x00, 0x51, 0x81, 0x00};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), answer.begin()));
    EXPECT_TRUE(std::all_of(answer.begin() + 13, answer.end(), [](uint8_t b) { return b == 0xEE; }))
        << "only the 13 bytes are written";

    const uint8_t wrong[] = {0x11, 0x22, 0x33, 0x45};
    EXPECT_EQ(vq_attrib(h, wrong, 0), VQ_NO_CARD);
    EXPECT_EQ(send(linked(56), "0084000008").status, VQ_ERR_NOT_SELECTED);
    ASSERT_EQ(vq_attrib(h, answer.data() + 1, 0), VQ_OK);
    EXPECT_EQ(send(linked(56), "0084000008").status, VQ_OK);
    EXPECT_EQ(vq_request(h, 1, &tag), VQ_NO_CARD) << "no Type A request in Type B mode";
    uint8_t length = 0;
    char text[VQ_ANSWER_HEX_SIZE];
    EXPECT_EQ(vq_pro_resethex(h, &length, text), VQ_NO_CARD) << "RATS is Type A";
    EXPECT_EQ(vq_halt(h), VQ_NO_CARD) << "HLTA is Type A";
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_OK) << "still activated";

    // Halted by DESELECT: REQB passes it by, WUPB wakes it.
    ASSERT_EQ(vq_pro_halt(h), VQ_OK);
    EXPECT_TRUE(vqemu::cardHalted(typeB));
    EXPECT_EQ(send(linked(56), "0084000008").status, VQ_ERR_NOT_SELECTED);
    requestB(h, 0, VQ_NO_CARD);
    requestB(h, 1);
    ASSERT_EQ(vq_attrib(h, answer.data() + 1, 3), VQ_OK);
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_OK);

    // Back in Type A mode the card has lost power and Type A cards answer again.
    vqemu::placeCard(vqemu::CardKind::MifareOne);
    ASSERT_EQ(vq_config_card(h, 'A'), VQ_OK);
    EXPECT_EQ(send(kPlain, "0084000008").status, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x0004);
}

} // namespace
