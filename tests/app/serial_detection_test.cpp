// Initialize Port's baud detection against vqrf32-emu on a pseudo-terminal as
// COM3, and through ser2net with RFC 2217 in front of it.
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "emu_process.h"
#include "ser2net_process.h"
#include "session/command_id.h"
#include "vqrf32.h"

#include <cstdlib>

namespace {

using app::PortDialog;
using Args = std::vector<std::string>;

class SerialDetection : public AppTest {
protected:
    ~SerialDetection() override {
        vqemu::reset(); // the reader is closed before its emulator ends
        server.reset();
        unsetenv("VQRF32_COM3");
    }

    void startEmulator(const std::vector<std::string>& options) {
        emu = std::make_unique<vqemu::EmuProcess>(options);
        ASSERT_TRUE(emu->started());
        setenv("VQRF32_COM3", emu->path().c_str(), 1);
    }

    // Detection on COM3 with the address typed into the form.
    void detect(const char* address) {
        prompter.queueModal<PortDialog>([address](PortDialog& d) {
            d.portCombo.setCurrentIndex(d.portCombo.findText(QStringLiteral("COM3")));
            d.rs485Box.click();
            d.addressEdit.setText(QString::fromLatin1(address));
            d.detectButton.click();
            if (d.result() != QDialog::Accepted) d.cancelButton.click();
        });
        vqemu::clearCallLog();
        ASSERT_TRUE(frame->runCommand(session::command::OpenPort));
    }

    std::unique_ptr<vqemu::EmuProcess> emu;
    std::unique_ptr<vqemu::Ser2netProcess> server; // ended before the emulator
};

TEST_F(SerialDetection, FindsAReaderAt9600OnTheFourthAttempt) {
    startEmulator({"--baud", "9600", "--address", "4"});
    detect("4");
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Baud Rate:9600")});
    const auto inits = calls("vq_init_485");
    ASSERT_EQ(inits.size(), 4u);
    const char* rates[] = {"1200", "2400", "4800", "9600"};
    for (std::size_t i = 0; i < inits.size(); ++i) {
        EXPECT_EQ(inits[i].args, (Args{"2", rates[i]}));
        if (i < 3) {
            EXPECT_EQ(inits[i].result, VQ_INIT_NO_ANSWER);
        } else {
            EXPECT_GT(inits[i].result, 0);
        }
    }
    EXPECT_TRUE(session().isOpen());
    EXPECT_EQ(session().baudIndex, 3);
    EXPECT_EQ(calls("vq_beep").size(), 1u);
}

TEST_F(SerialDetection, FailsAfterTenRatesWhenTheAddressIsAnothers) {
    startEmulator({"--baud", "9600", "--address", "4"});
    detect("3");
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application(
                                       "Automatic detect the baud rate error,please check whether "
                                       "the device connection is correct or not!")});
    const auto inits = calls("vq_init_485");
    ASSERT_EQ(inits.size(), 10u);
    for (const auto& init : inits)
        EXPECT_EQ(init.result, VQ_INIT_NO_ANSWER);
    EXPECT_EQ(inits.back().args, (Args{"2", "115200"}));
    EXPECT_FALSE(session().isOpen());
}

// Each open sets the server's line to the rate it tries; the reader answers
// at its own only, and the program finds it as on a local line.
TEST_F(SerialDetection, FindsAReaderBehindSer2netWithRfc2217) {
    startEmulator({"--baud", "28800", "--address", "4"});
    server = std::make_unique<vqemu::Ser2netProcess>(emu->path(), vqemu::Ser2netProcess::freePort(),
                                                     vqemu::Ser2netProcess::Mode::Rfc2217, 115200);
    ASSERT_TRUE(server->started()) << server->error();
    setenv("VQRF32_COM3", server->deviceString().c_str(), 1);
    detect("4");
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Baud Rate:28800")});
    const auto inits = calls("vq_init_485");
    ASSERT_EQ(inits.size(), 7u);
    for (std::size_t i = 0; i + 1 < inits.size(); ++i)
        EXPECT_EQ(inits[i].result, VQ_INIT_NO_ANSWER) << inits[i].args[1];
    EXPECT_EQ(inits.back().args, (Args{"2", "28800"}));
    EXPECT_TRUE(session().isOpen());
    EXPECT_EQ(session().baudIndex, 6);
}

} // namespace
