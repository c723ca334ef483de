// The --rs485 option of the program: Initialize Port offers RS-485 mode only with it.
#include "app/command_id.h"
#include "app/port_dialog.h"
#include "app_fixture.h"

#include <QProcess>

namespace {

using app::PortDialog;

class Rs485Option : public AppTest {
protected:
    ~Rs485Option() override { PortDialog::offerRs485(false); }
};

TEST_F(Rs485Option, ShowsTheCheckBoxAndTheRestOnceChecked) {
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        PortDialog::offerRs485(offered);
        prompter.queueModal<PortDialog>([offered](PortDialog& d) {
            EXPECT_EQ(d.rs485Box.isHidden(), !offered);
            EXPECT_TRUE(d.addressEdit.isHidden());
            EXPECT_TRUE(d.detectButton.isHidden());
            if (offered) {
                d.rs485Box.click();
                EXPECT_FALSE(d.addressEdit.isHidden());
                EXPECT_FALSE(d.detectButton.isHidden());
            }
            d.cancelButton.click();
        });
        ASSERT_TRUE(frame->runCommand(app::command::OpenPort));
        EXPECT_EQ(prompter.unused(), 0u);
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Rs485Option, HelpDescribesIt) {
    QProcess program;
    program.start(QStringLiteral(TAPLAB_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().contains("--rs485"));
}

} // namespace
