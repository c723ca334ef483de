#include "emulator_fixture.h"
#include "open_failure_text.h"

#include <cstdlib>
#include <cstring>

TEST(Port, OpenCloseAndStaleHandles) {
    vqemu::reset();
    int32_t a = vq_init(VQRF32_USB, 115200);
    int32_t b = vq_init(VQRF32_USB, 9600);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(vq_beep(b, 10), VQ_OK);
    EXPECT_EQ(vq_exit(a), VQ_OK);
    EXPECT_EQ(vq_exit(a), VQ_ERR_HANDLE);
    EXPECT_EQ(vq_beep(a, 10), VQ_ERR_HANDLE);
    EXPECT_EQ(vq_beep(0, 10), VQ_ERR_HANDLE);
    EXPECT_EQ(vq_beep(-3, 10), VQ_ERR_HANDLE);
    // A new handle never takes the value of one just closed.
    int32_t c = vq_init(VQRF32_USB, 115200);
    EXPECT_NE(c, a);
    vqemu::reset();
    EXPECT_EQ(vq_beep(b, 10), VQ_ERR_HANDLE);
}

struct InitCase {
    int16_t port;
    int32_t baud;
    int32_t result;
    const char* why; // the device and the cause; empty when it opens
};

// COM1 and COM20 lead nowhere, whatever serial ports the machine has.
class InitResults : public ::testing::TestWithParam<InitCase> {
protected:
    void SetUp() override {
        setenv("VQRF32_COM1", "/nonexistent/ttyS0", 1);
        setenv("VQRF32_COM20", "/nonexistent/ttyS19", 1);
    }
    void TearDown() override {
        unsetenv("VQRF32_COM1");
        unsetenv("VQRF32_COM20");
    }
};

TEST_P(InitResults, BothOpenCallsGiveTheDocumentedResult) {
    vqemu::reset();
    const InitCase& c = GetParam();
    int32_t plain = vq_init(c.port, c.baud);
    EXPECT_EQ(openFailureText(), c.why);
    int32_t bus = vq_init_485(c.port, c.baud);
    EXPECT_EQ(openFailureText(), c.why);
    if (c.result > 0) {
        EXPECT_GT(plain, 0);
        EXPECT_GT(bus, 0);
    } else {
        EXPECT_EQ(plain, c.result);
        EXPECT_EQ(bus, c.result);
    }
    vqemu::reset();
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitResults,
    ::testing::Values(
        InitCase{VQRF32_USB, 115200, 1, ""}, InitCase{VQRF32_USB, 1200, 1, ""},
        InitCase{0, 9600, VQ_INIT_NO_PORT, "/nonexistent/ttyS0: no such device"},
        InitCase{19, 9600, VQ_INIT_NO_PORT, "/nonexistent/ttyS19: no such device"},
        InitCase{20, 9600, VQ_INIT_BAD_ARG, "port 20: no such port; COM1-COM20 are 0-19, USB is 100"},
        InitCase{-1, 9600, VQ_INIT_BAD_ARG, "port -1: no such port; COM1-COM20 are 0-19, USB is 100"},
        InitCase{99, 9600, VQ_INIT_BAD_ARG, "port 99: no such port; COM1-COM20 are 0-19, USB is 100"},
        InitCase{VQRF32_USB, 0, VQ_INIT_BAD_ARG, "USB: baud rate 0 is no rate"},
        InitCase{VQRF32_USB, -9600, VQ_INIT_BAD_ARG, "USB: baud rate -9600 is no rate"}));

// Every status and every open result has its words in the library; nothing else has.
TEST(Port, StatusTextsAreTheLibrarysOwn) {
    for (int32_t s = VQ_OK; s <= VQ_ERR_OVERFLOW; ++s)
        EXPECT_STRNE(vq_status_text(s), "") << s;
    for (int32_t r :
         {VQ_INIT_BAD_ARG, VQ_INIT_NO_PORT, VQ_INIT_NO_ANSWER, VQ_INIT_TOO_MANY, VQ_INIT_INCOMPATIBLE})
        EXPECT_STRNE(vq_status_text(r), "") << r;
    EXPECT_STREQ(vq_status_text(VQ_NO_CARD), "no card in the field");
    EXPECT_STREQ(vq_status_text(VQ_INIT_NO_PORT), "the port cannot be opened");
    for (int32_t undefined : {11, -5, -114, INT32_MIN, INT32_MAX})
        EXPECT_STREQ(vq_status_text(undefined), "") << undefined;
}

// The cause is copied whole or cut at a whole character, never past the buffer.
TEST(Port, OpenFailureIsBoundedAndCutAtAWholeCharacter) {
    setenv("VQRF32_COM2", "/nonexistent/\xC3\xA9t\xC3\xA9", 1); // "/nonexistent/été"
    EXPECT_EQ(vq_init(1, 9600), VQ_INIT_NO_PORT);
    unsetenv("VQRF32_COM2");
    EXPECT_EQ(openFailureText(), "/nonexistent/\xC3\xA9t\xC3\xA9: no such device");
    char text[19];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(vq_open_failure(text, 18), VQ_OK); // 17 bytes would end in half the second é
    EXPECT_STREQ(text, "/nonexistent/\xC3\xA9t");
    EXPECT_EQ(text[17], 'x');
    ASSERT_EQ(vq_open_failure(text, 1), VQ_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(vq_open_failure(nullptr, 16), VQ_ERR_ARG);
    EXPECT_EQ(vq_open_failure(text, 0), VQ_ERR_ARG);
}

TEST(Port, IncompatibleReaderGivesMinus115) {
    vqemu::reset();
    vqemu::setIncompatible(true);
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_INCOMPATIBLE);
    EXPECT_EQ(vq_init_485(VQRF32_USB, 115200), VQ_INIT_INCOMPATIBLE);
    vqemu::reset();
    EXPECT_GT(vq_init(VQRF32_USB, 115200), 0);
    vqemu::reset();
}

// A reader of the first generation knows no sequence numbers: it is still
// opened and used, with plain frames; one of a generation to come is refused.
TEST(Port, EveryGenerationTheLibrarySpeaksIsOpenedOthersRefused) {
    const struct {
        int generation;
        int32_t opened; // 1: a handle
    } cases[] = {{1, 1}, {2, 1}, {0, VQ_INIT_INCOMPATIBLE}, {3, VQ_INIT_INCOMPATIBLE}};
    for (const auto& c : cases) {
        vqemu::reset();
        vqemu::setProtocolGeneration(c.generation);
        const int32_t h = vq_init(VQRF32_USB, 115200);
        EXPECT_EQ(h > 0 ? 1 : h, c.opened) << "generation " << c.generation;
        if (h <= 0) {
            EXPECT_EQ(openFailureText(), "USB: the reader speaks protocol generation " +
                                             std::to_string(c.generation) + ", this library 1 and 2");
            continue;
        }
        uint32_t serial = 0;
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK) << "generation " << c.generation;
        EXPECT_EQ(vq_exit(h), VQ_OK);
    }
    vqemu::reset();
}

TEST(Port, BusReaderAnswersOnlyAtItsBaudRateAndAddress) {
    vqemu::reset();
    vqemu::answerOnlyAtBaud(9600);
    vq_set_addr(255); // any reader on the bus
    EXPECT_EQ(vq_init_485(VQRF32_USB, 4800), VQ_INIT_NO_ANSWER);
    int32_t h = vq_init_485(VQRF32_USB, 9600);
    ASSERT_GT(h, 0);

    vq_set_addr(5); // nobody there
    EXPECT_EQ(vq_init_485(VQRF32_USB, 9600), VQ_INIT_NO_ANSWER);
    vq_set_addr(1); // the reader's own address
    int32_t own = vq_init_485(VQRF32_USB, 9600);
    ASSERT_GT(own, 0);

    // The handle follows the reader to its new address at once.
    ASSERT_EQ(vq_change_addr(own, 7), VQ_OK);
    EXPECT_EQ(vqemu::readerState().address, 7);
    EXPECT_EQ(vq_beep(own, 1), VQ_OK);
    EXPECT_EQ(vq_init_485(VQRF32_USB, 9600), VQ_INIT_NO_ANSWER); // still address 1

    // A new rate waits for the next power-on; until then both handles talk at 9600.
    ASSERT_EQ(vq_changebaud_485(own, 19200), VQ_OK);
    EXPECT_EQ(vqemu::readerState().baud, 9600);
    EXPECT_EQ(vqemu::readerState().nextBaud, 19200);
    EXPECT_EQ(vq_beep(own, 1), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    EXPECT_EQ(vq_changebaud_485(own, 12345), VQ_ERR_ARG);
    vqemu::powerCycle();
    EXPECT_EQ(vqemu::readerState().baud, 19200);
    EXPECT_EQ(vq_beep(own, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    vq_set_addr(7);
    EXPECT_GT(vq_init_485(VQRF32_USB, 19200), 0);
    vqemu::reset();
}

TEST_F(EmulatorTest, InjectedFailureHitsTheNthCallOnly) {
    ASSERT_EQ(vqemu::failCall("vq_beep", 2, VQ_ERR_LINK), vqemu::FailCall::Pending);
    ASSERT_EQ(vqemu::failCall("vq_init", 1, VQ_INIT_INCOMPATIBLE), vqemu::FailCall::Pending);
    EXPECT_EQ(vq_beep(h, 10), VQ_OK);
    EXPECT_EQ(vq_beep(h, 10), VQ_ERR_LINK);
    EXPECT_EQ(vq_beep(h, 10), VQ_OK);
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_INCOMPATIBLE);
    EXPECT_GT(vq_init(VQRF32_USB, 115200), 0);
    // An injected failure does not reach the reader.
    EXPECT_EQ(vqemu::readerState().beeps.size(), 2u);
}

TEST_F(EmulatorTest, FailuresDueAtTheSameCallComeOneAfterTheOther) {
    ASSERT_EQ(vqemu::failCall("vq_beep", 1, 77), vqemu::FailCall::Pending);
    ASSERT_EQ(vqemu::failCall("vq_beep", 1, 88), vqemu::FailCall::Pending);
    EXPECT_EQ(vq_beep(h, 1), 77);
    EXPECT_EQ(vq_beep(h, 1), 88);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
}

TEST(Port, ResetForgetsTheBusAddress) {
    vq_set_addr(5);
    vqemu::reset();
    EXPECT_GT(vq_init_485(VQRF32_USB, 115200), 0);
    vqemu::reset();
}

TEST_F(EmulatorTest, CallLogRecordsOperationsArgumentsAndResults) {
    uint32_t serial = 0;
    vq_card(h, 0, &serial);
    vq_load_key_hex(h, 4, 2, "A0A1A2A3A4A5");
    vq_exit(h);
    auto log = vqemu::callLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].operation, "vq_card");
    EXPECT_EQ(log[0].args, (std::vector<std::string>{std::to_string(h), "0", "out"}));
    EXPECT_EQ(log[1].args[3], "\"************\""); // never a key in clear
    EXPECT_EQ(log[2].operation, "vq_exit");
    EXPECT_EQ(log[2].result, VQ_OK);
}

TEST_F(EmulatorTest, CallLogKeepsOnlyTheMostRecentCalls) {
    for (size_t i = 0; i < vqemu::kCallLogLimit + 10; ++i)
        vq_beep(h, static_cast<uint16_t>(i % 500));
    auto log = vqemu::callLog();
    ASSERT_EQ(log.size(), vqemu::kCallLogLimit);
    EXPECT_EQ(log.back().args[1], std::to_string((vqemu::kCallLogLimit + 9) % 500));
}

TEST_F(EmulatorTest, FailCallRefusesWhatMakesNoSense) {
    using vqemu::FailCall;
    EXPECT_EQ(vqemu::failCall("vq_bleep", 1, VQ_ERR_LINK), FailCall::UnknownOperation);
    EXPECT_EQ(vqemu::failCall("vq_beep", 0, VQ_ERR_LINK), FailCall::NthBelowOne);
    EXPECT_EQ(vqemu::failCall("vq_beep", 1, 40000), FailCall::ResultOutOfRange);
    EXPECT_EQ(vqemu::failCall("vq_beep", 1, -40000), FailCall::ResultOutOfRange);
    EXPECT_EQ(vqemu::failCall("vq_read_hex", 1, VQ_OK), FailCall::ResultIsSuccess);
    EXPECT_EQ(vqemu::failCall("vq_init", 1, 3), FailCall::ResultIsSuccess); // a handle never opened
    // Nothing refused is pending.
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 1, text), VQ_ERR_NOT_SELECTED);
    EXPECT_GT(vq_init(VQRF32_USB, 115200), 0);
    // An open may fail with 0 as well as with a negative code.
    EXPECT_EQ(vqemu::failCall("vq_init", 1, 0), FailCall::Pending);
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), 0);
}

TEST(CallLog, IsOffUntilTurnedOnAndFailuresAreInjectedEitherWay) {
    vqemu::reset();
    int32_t h = vq_init(VQRF32_USB, 115200);
    ASSERT_EQ(vqemu::failCall("vq_beep", 1, VQ_ERR_LINK), vqemu::FailCall::Pending);
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_TRUE(vqemu::callLog().empty());

    vqemu::setCallLogging(true);
    vqemu::reset(); // keeps logging on
    vq_set_addr(3);
    ASSERT_EQ(vqemu::callLog().size(), 1u);
    vqemu::setCallLogging(false); // and off empties it
    vq_set_addr(3);
    EXPECT_TRUE(vqemu::callLog().empty());
    vqemu::reset();
}

TEST(Port, AReaderIsNeverGivenTheAddressOfEveryReader) {
    vqemu::reset();
    vq_set_addr(1);
    int32_t bus = vq_init_485(VQRF32_USB, 115200);
    int32_t plain = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(bus, 0);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(vq_change_addr(bus, 255), VQ_ERR_ARG);
    EXPECT_EQ(vq_change_addr(plain, 255), VQ_ERR_ARG);
    EXPECT_EQ(vqemu::readerState().address, 1);

    ASSERT_EQ(vq_change_addr(bus, 5), VQ_OK);
    EXPECT_EQ(vq_beep(bus, 1), VQ_OK);
    // The bus handle talks to address 5 only: once the reader has moved on, it is not heard.
    ASSERT_EQ(vq_change_addr(plain, 6), VQ_OK);
    EXPECT_EQ(vq_beep(bus, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_beep(plain, 1), VQ_OK);
    vqemu::reset();
}
