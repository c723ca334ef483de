#include "emulator_fixture.h"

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
    int32_t bus = vq_init_485(c.port, c.baud);
    if (c.result > 0) {
        EXPECT_GT(plain, 0);
        EXPECT_GT(bus, 0);
    } else {
        EXPECT_EQ(plain, c.result);
        EXPECT_EQ(bus, c.result);
    }
    vqemu::reset();
}

INSTANTIATE_TEST_SUITE_P(Table, InitResults,
                         ::testing::Values(InitCase{VQRF32_USB, 115200, 1}, InitCase{VQRF32_USB, 1200, 1},
                                           InitCase{0, 9600, VQ_INIT_NO_PORT},  // COM1
                                           InitCase{19, 9600, VQ_INIT_NO_PORT}, // COM20
                                           InitCase{20, 9600, VQ_INIT_BAD_ARG},
                                           InitCase{-1, 9600, VQ_INIT_BAD_ARG},
                                           InitCase{99, 9600, VQ_INIT_BAD_ARG},
                                           InitCase{VQRF32_USB, 0, VQ_INIT_BAD_ARG},
                                           InitCase{VQRF32_USB, -9600, VQ_INIT_BAD_ARG}));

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
        if (h <= 0) continue;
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
