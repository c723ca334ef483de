// Opening a reader by the name of its port or device (vq_open).
#include "open_failure_text.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct OpenCase {
    const char* port; // null: a null pointer
    int32_t baud;
    int16_t rs485;
    int32_t result; // 1: any handle
    const char* why;
};

class OpenByName : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        vqemu::reset();
        setenv("VQRF32_COM3", "/nonexistent/ttyUSB3", 1);
    }
    void TearDown() override {
        unsetenv("VQRF32_COM3");
        vqemu::reset();
    }
};

} // namespace

TEST_P(OpenByName, GivesTheResultAndCauseOfTheNamedPort) {
    const OpenCase& c = GetParam();
    const int32_t h = vq_open(c.port, c.baud, c.rs485);
    if (c.result == 1) {
        EXPECT_GT(h, 0);
        EXPECT_EQ(vq_beep(h, 1), VQ_OK);
        EXPECT_EQ(vq_exit(h), VQ_OK);
    } else {
        EXPECT_EQ(h, c.result);
    }
    EXPECT_EQ(openFailureText(), c.why);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenByName,
    ::testing::Values(
        OpenCase{"USB", 115200, -1, 1, ""}, OpenCase{"usb", 9600, -1, 1, ""},
        // The emulated reader's own address, and any reader on the bus.
        OpenCase{"USB", 115200, 1, 1, ""}, OpenCase{"USB", 115200, 255, 1, ""},
        OpenCase{"USB", 115200, 7, VQ_INIT_NO_ANSWER,
                 "USB: the port opened, but no reader answered at 115200 baud within 500 ms"},
        // COMn goes where the environment points it, as vq_init's port does.
        OpenCase{"com3", 115200, -1, VQ_INIT_NO_PORT, "/nonexistent/ttyUSB3: no such device"},
        OpenCase{"COM0", 115200, -1, VQ_INIT_BAD_ARG, "COM0: no such port; COM1-COM20 and USB are"},
        OpenCase{"COM21", 115200, -1, VQ_INIT_BAD_ARG, "COM21: no such port; COM1-COM20 and USB are"},
        OpenCase{"COM03", 115200, -1, VQ_INIT_BAD_ARG, "COM03: no such port; COM1-COM20 and USB are"},
        OpenCase{"COM99999999999", 115200, -1, VQ_INIT_BAD_ARG,
                 "COM99999999999: no such port; COM1-COM20 and USB are"},
        // Anything else is a device string.
        OpenCase{"/nonexistent/ttyACM0", 115200, -1, VQ_INIT_NO_PORT, "/nonexistent/ttyACM0: no such device"},
        OpenCase{"COM3x", 115200, -1, VQ_INIT_NO_PORT, "COM3x: no such device"},
        OpenCase{"tcp:127.0.0.1:1", 115200, -1, VQ_INIT_NO_PORT, "tcp:127.0.0.1:1: connection refused"},
        OpenCase{
            "ftp:reader", 115200, -1, VQ_INIT_NO_PORT,
            "ftp:reader: no transport has the prefix ftp:; the known are pcsc:, tcp:, rfc2217: and device "
            "paths"},
        OpenCase{"tcp:127.0.0.1:1", 0, -1, VQ_INIT_BAD_ARG, "tcp:127.0.0.1:1: baud rate 0 is no rate"},
        OpenCase{"", 115200, -1, VQ_INIT_BAD_ARG,
                 "no port named; USB, COM1-COM20, a path, tcp:, rfc2217: or pcsc:"},
        OpenCase{nullptr, 115200, -1, VQ_INIT_BAD_ARG,
                 "no port named; USB, COM1-COM20, a path, tcp:, rfc2217: or pcsc:"},
        OpenCase{"USB", 115200, 256, VQ_INIT_BAD_ARG,
                 "USB: RS-485 address 256 is none; 0-255, or -1 for plain mode"},
        OpenCase{"USB", 115200, -2, VQ_INIT_BAD_ARG,
                 "USB: RS-485 address -2 is none; 0-255, or -1 for plain mode"}));

TEST(OpenByNameBus, LeavesTheAddressOfVqInit485Alone) {
    vqemu::reset();
    ASSERT_EQ(vq_set_addr(9), VQ_OK);
    const int32_t h = vq_open("USB", 115200, 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_exit(h), VQ_OK);
    // Still address 9, where no reader listens.
    EXPECT_EQ(vq_init_485(VQRF32_USB, 115200), VQ_INIT_NO_ANSWER);
    vqemu::reset();
}

TEST(OpenByNameLimits, ANameWithoutEndIsReadNoFurtherThanItsBound) {
    vqemu::reset();
    std::string name(5000, 'x');
    EXPECT_EQ(vq_open(name.c_str(), 115200, -1), VQ_INIT_BAD_ARG);
    EXPECT_EQ(openFailureText(), "the port's name is too long");
    // An injected failure replaces the open, as for vq_init.
    ASSERT_EQ(vqemu::failCall("vq_open", 1, VQ_INIT_NO_ANSWER), vqemu::FailCall::Pending);
    EXPECT_EQ(vq_open("USB", 115200, -1), VQ_INIT_NO_ANSWER);
    EXPECT_GT(vq_open("USB", 115200, -1), 0);
    vqemu::reset();
}
