// The library's serial link against vqrf32-emu: operations over the line,
// ports that cannot open, every baud rate, RS-485 addressing and baud
// changes, a faulty line, and handles that do not wait for one another.
#include "links/serial/serial_link.h"
#include "open_failure_text.h"
#include "serial_fixture.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The time-out of the link for a block read at 115200 baud, plus room for a loaded machine.
constexpr auto kReadBound = 500ms + 300ms;

} // namespace

TEST_F(SerialTest, CardOperationsOverTheLine) {
    start(kCom3, {"--pty", "--cards", "m1:0A1B2C3D"});
    int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_beep(h, 5), VQ_OK);
    char version[VQ_VERSION_SIZE];
    ASSERT_EQ(vq_getver(h, version), VQ_OK);
    EXPECT_STREQ(version, "10 TAPLAB emulated reader");

    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    ASSERT_EQ(vq_write_hex(h, 4, "00112233445566778899AABBCCDDEEFF"), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 4, text), VQ_OK);
    EXPECT_STREQ(text, "00112233445566778899AABBCCDDEEFF");

    int32_t value = 0;
    ASSERT_EQ(vq_initval(h, 5, 1000), VQ_OK);
    ASSERT_EQ(vq_increment(h, 5, 24), VQ_OK);
    ASSERT_EQ(vq_decrement(h, 5, 4), VQ_OK);
    ASSERT_EQ(vq_readval(h, 5, &value), VQ_OK);
    EXPECT_EQ(value, 1020);
    // The reader's own statuses come back as they are.
    EXPECT_EQ(vq_read_hex(h, 8, text), VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

// vq_open takes the line by its path, and one handle holds it.
TEST_F(SerialTest, OpenedByItsDevicePath) {
    auto& emu = start(kCom3, {"--pty", "--cards", "m1:0A1B2C3D"});
    const int32_t h = vq_open(emu.path().c_str(), 115200, -1);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    EXPECT_EQ(vq_open(emu.path().c_str(), 115200, 1), VQ_INIT_NO_PORT);
    EXPECT_EQ(openFailureText(), emu.path() +
                                     ": the line is already open; this program has it open (handle " +
                                     std::to_string(h) + ")");
    EXPECT_EQ(vq_exit(h), VQ_OK);
    // On the bus at the reader's own address.
    const int32_t bus = vq_open(emu.path().c_str(), 115200, 1);
    ASSERT_GT(bus, 0);
    EXPECT_EQ(vq_beep(bus, 1), VQ_OK);
    EXPECT_EQ(vq_exit(bus), VQ_OK);
}

TEST_F(SerialTest, PortsThatCannotOpenGiveMinus2AtOnce) {
    auto& emu = start(kCom3, {"--pty"});
    // Another program holds the line: an emulator of its own opened on it.
    vqemu::EmuProcess holder({"--device", emu.path()});
    ASSERT_TRUE(holder.started());
    EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT);
    EXPECT_EQ(openFailureText(), emu.path() + ": the line is already open");
    ASSERT_TRUE(holder.signal(SIGTERM));
    ASSERT_TRUE(holder.waitForExit(5s));

    int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    // A second handle on the same port, and a port leading nowhere.
    setenv("VQRF32_COM4", "/nonexistent/ttyUSB7", 1);
    auto took = timed([&] {
        EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT);
        EXPECT_EQ(vq_init_485(kCom3, 115200), VQ_INIT_NO_PORT);
        EXPECT_EQ(vq_init(kCom4, 115200), VQ_INIT_NO_PORT);
    });
    // This program holds it: the handle that does is named.
    EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT);
    EXPECT_EQ(openFailureText(), emu.path() +
                                     ": the line is already open; this program has it open (handle " +
                                     std::to_string(h) + ")");
    EXPECT_EQ(vq_init(kCom4, 115200), VQ_INIT_NO_PORT);
    EXPECT_EQ(openFailureText(), "/nonexistent/ttyUSB7: no such device");
    unsetenv("VQRF32_COM4");
    EXPECT_LT(took, 500ms) << "refused at once, before any time-out";
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    // Once closed, the port opens again.
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_GT(vq_init(kCom3, 115200), 0);
}

// A device string is a path unless it starts with a prefix: a path keeps its
// colons, and a name that starts like a prefix no link knows is never
// opened as a file, even when a file of that name is there.
TEST_F(SerialTest, ADevicePathMayHoldColonsButNeverStartsWithAPrefix) {
    auto& emu = start(kCom3, {"--pty"});
    char folder[] = "/tmp/vqrf32-prefix.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path line = std::filesystem::path(folder) / "ftp:emu";
    std::filesystem::create_symlink(emu.path(), line);
    const auto workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    struct Case {
        std::string device;
        bool opens;
    };
    for (const Case& c : {Case{line.string(), true}, Case{"./ftp:emu", true}, Case{"ftp:emu", false}}) {
        setenv("VQRF32_COM3", c.device.c_str(), 1);
        const int32_t h = vq_init(kCom3, 115200);
        if (c.opens) {
            EXPECT_GT(h, 0) << c.device;
            EXPECT_EQ(vq_exit(h), VQ_OK) << c.device;
        } else {
            EXPECT_EQ(h, VQ_INIT_NO_PORT) << c.device;
            EXPECT_EQ(openFailureText(), c.device + ": no transport has the prefix ftp:; the known are "
                                                    "pcsc:, tcp:, rfc2217: and device paths");
        }
    }

    std::filesystem::current_path(workingFolder);
    std::filesystem::remove_all(folder);
}

TEST_F(SerialTest, EveryBaudRateOfTheReader) {
    for (int32_t baud : {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200}) {
        SCOPED_TRACE(baud);
        auto emu = std::make_unique<vqemu::EmuProcess>(
            std::vector<std::string>{"--baud", std::to_string(baud), "--cards", "m1"});
        ASSERT_TRUE(emu->started());
        setenv("VQRF32_COM3", emu->path().c_str(), 1);
        int32_t h = vq_init(kCom3, baud);
        ASSERT_GT(h, 0);
        uint32_t serial = 0;
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
        EXPECT_EQ(vq_exit(h), VQ_OK);
    }
    unsetenv("VQRF32_COM3");
}

TEST_F(SerialTest, AReaderAnswersOnlyAtItsOwnRateAndNoFasterThanTheLine) {
    start(kCom3, {"--baud", "28800"});
    EXPECT_EQ(vq_init(kCom3, 14400), VQ_INIT_NO_ANSWER);
    EXPECT_EQ(vq_init(kCom3, 57600), VQ_INIT_NO_ANSWER);
    int32_t h = vq_init(kCom3, 28800);
    ASSERT_GT(h, 0);
    // A version text of 25 bytes: 7 + 34 bytes on the wire, 14 ms at 28800 baud.
    char version[VQ_VERSION_SIZE];
    auto took = timed([&] { EXPECT_EQ(vq_getver(h, version), VQ_OK); });
    EXPECT_GE(took, 14ms);
}

TEST(SerialTimeout, ScalesWithTheBaudRateAndTheLongestAnswer) {
    struct Case {
        uint8_t op;
        int32_t baud;
        std::chrono::microseconds expected;
    };
    // Requests without a payload: 7 bytes; answers 9 bytes plus the longest payload.
    const Case cases[] = {
        {0x10, 115200, 500ms + 16 * 10 * 1000000us / 115200}, // Beep: no payload back
        {0x10, 1200, 500ms + 16 * 10 * 1000000us / 1200},
        {0x33, 9600, 500ms + 32 * 10 * 1000000us / 9600},       // Read: 16 bytes back
        {0x02, 1200, 500ms + 1040 * 10 * 1000000us / 1200},     // GetVersion: up to 1024
        {0x7F, 115200, 500ms + 1040 * 10 * 1000000us / 115200}, // unknown: the longest of all
    };
    for (const Case& c : cases) {
        const uint8_t request[] = {0xA5, 0xFF, c.op, 0, 0, 0, 0};
        EXPECT_EQ(vq::exchangeTimeout(request, c.baud, 500ms), c.expected) << int(c.op) << " " << c.baud;
    }
}

TEST_F(SerialTest, Rs485AddressingAndANewAddress) {
    start(kCom3, {"--address", "5"});
    vq_set_addr(6); // nobody there
    EXPECT_EQ(vq_init_485(kCom3, 115200), VQ_INIT_NO_ANSWER);
    vq_set_addr(255); // any reader
    int32_t any = vq_init_485(kCom3, 115200);
    ASSERT_GT(any, 0);
    EXPECT_EQ(vq_exit(any), VQ_OK);
    vq_set_addr(5);
    int32_t h = vq_init_485(kCom3, 115200);
    ASSERT_GT(h, 0);

    EXPECT_EQ(vq_change_addr(h, 255), VQ_ERR_ARG);
    ASSERT_EQ(vq_change_addr(h, 9), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK); // the handle follows its reader
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_EQ(vq_init_485(kCom3, 115200), VQ_INIT_NO_ANSWER); // address 5 is gone
    vq_set_addr(9);
    h = vq_init_485(kCom3, 115200);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
}

TEST_F(SerialTest, ANewBaudRateTakesEffectAtPowerOn) {
    auto& emu = start(kCom3, {"--baud", "9600"});
    int32_t h = vq_init_485(kCom3, 9600);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_changebaud_485(h, 12345), VQ_ERR_ARG);
    ASSERT_EQ(vq_changebaud_485(h, 57600), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK); // still at 9600
    ASSERT_TRUE(emu.signal(SIGUSR1));
    ASSERT_TRUE(emu.command("answer")); // taken after the signal
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_EQ(vq_init_485(kCom3, 9600), VQ_INIT_NO_ANSWER);
    h = vq_init_485(kCom3, 57600);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    // The same by command.
    ASSERT_EQ(vq_changebaud_485(h, 115200), VQ_OK);
    ASSERT_TRUE(emu.command("power"));
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_GT(vq_init_485(kCom3, 115200), 0);
}

struct FaultCase {
    const char* command;
    int16_t status;
};

class LineFaultTest : public SerialTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LineFaultTest, StatusWithinTheTimeOutThenTheLineWorksAgain) {
    auto& emu = start(kCom3, {"--cards", "m1"});
    int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    ASSERT_TRUE(emu.command(GetParam().command));
    char text[VQ_BLOCK_HEX_SIZE];
    std::memset(text, '#', sizeof text);
    auto took = timed([&] { EXPECT_EQ(vq_read_hex(h, 1, text), GetParam().status); });
    EXPECT_LT(took, kReadBound);
    if (GetParam().status != VQ_OK) {
        EXPECT_EQ(text[0], '#');
    }
    // The next frame is heard; the card is still selected and authenticated.
    EXPECT_EQ(vq_read_hex(h, 2, text), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
}

INSTANTIATE_TEST_SUITE_P(Table, LineFaultTest,
                         ::testing::Values(FaultCase{"corrupt", VQ_ERR_LINK},
                                           FaultCase{"truncate", VQ_ERR_LINK}, FaultCase{"drop", VQ_ERR_LINK},
                                           FaultCase{"noise", VQ_OK}),
                         [](const auto& param) { return std::string(param.param.command); });

// A read answered after its time-out: the late answer comes right after
// the next request, and is never taken for that request's answer. Each call
// gives its own block's data or a failure, never another block's.
TEST_F(SerialTest, ALateAnswerIsNeverTakenForTheNextRequests) {
    auto& emu = start(kCom3, {"--cards", "m1"});
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    const char* blocks[] = {"04040404040404040404040404040404", "05050505050505050505050505050505",
                            "06060606060606060606060606060606"};
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(vq_write_hex(h, static_cast<uint8_t>(4 + b), blocks[b]), VQ_OK);

    ASSERT_TRUE(emu.command("late 700"));
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 5, text), VQ_ERR_LINK);
    for (int b : {2, 0, 1}) {
        ASSERT_EQ(vq_read_hex(h, static_cast<uint8_t>(4 + b), text), VQ_OK) << "block " << 4 + b;
        EXPECT_STREQ(text, blocks[b]);
    }
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

// A reader of the first generation on a line: opened, and used with plain frames.
TEST_F(SerialTest, AReaderOfTheFirstGenerationStillWorks) {
    start(kCom3, {"--cards", "m1:0A1B2C3D", "--generation", "1"});
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

TEST_F(SerialTest, ASilentReaderTimesOutUntilItAnswersAgain) {
    auto& emu = start(kCom3, {});
    int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(emu.command("silent"));
    for (int i = 0; i < 2; ++i) {
        auto took = timed([&] { EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK); });
        EXPECT_GE(took, 500ms);
        EXPECT_LT(took, kReadBound);
    }
    ASSERT_TRUE(emu.command("answer"));
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
}

TEST_F(SerialTest, AReaderThatVanishesMidOperation) {
    auto& emu = start(kCom3, {"--cards", "m1"});
    int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(emu.command("vanish"));
    uint32_t serial = 0;
    auto took = timed([&] { EXPECT_EQ(vq_card(h, 0, &serial), VQ_ERR_LINK); });
    EXPECT_LT(took, kReadBound);
    EXPECT_TRUE(emu.waitForExit(5s));
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_exit(h), VQ_OK);

    // A reader plugged in again works at once.
    start(kCom3, {"--cards", "m1"});
    h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
}

TEST_F(SerialTest, AnEndlessCommandLineIsCutAndTheNextCommandWorks) {
    auto& emu = start(kCom3, {});
    // Four megabytes with no line end: one unknown command, kept short.
    EXPECT_EQ(emu.send(std::string(4 << 20, 'x')), "unknown " + std::string(256, 'x'));
    EXPECT_TRUE(emu.command("power"));
    EXPECT_EQ(vq_exit(vq_init(kCom3, 115200)), VQ_OK);
}

TEST_F(SerialTest, ASilentReaderHoldsUpNoOtherHandle) {
    start(kCom3, {"--cards", "m1"});
    auto& silent = start(kCom4, {});
    int32_t a = vq_init(kCom3, 115200);
    int32_t b = vq_init(kCom4, 115200);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_TRUE(silent.command("silent"));

    auto waiting = std::async(std::launch::async, [b] { return vq_beep(b, 1); });
    std::this_thread::sleep_for(50ms); // the other call is waiting for its answer now
    auto took = timed([&] {
        for (int i = 0; i < 5; ++i) {
            uint32_t serial = 0;
            EXPECT_EQ(vq_card(a, 0, &serial), VQ_OK);
        }
    });
    EXPECT_LT(took, 500ms) << "not held up until the other handle's time-out";
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(waiting.get(), VQ_ERR_LINK);
}
