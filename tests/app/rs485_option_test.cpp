// The --rs485 option of the program: Initialize Port offers RS-485 mode only with it.
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "session/command_id.h"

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
        ASSERT_TRUE(frame->runCommand(session::command::OpenPort));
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

TEST(ProgramText, HelpAndVersionNeedNoDisplay) {
    // No platform plugin that could start: a window would abort the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    struct Case {
        const char* option;
        const char* text;
    };
    for (const Case& c :
         {Case{"--help", "--exit-when-shown"}, Case{"-h", "--rs485"}, Case{"--version", "taplab 7."}}) {
        SCOPED_TRACE(c.option);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TAPLAB_PROGRAM), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(program.readAllStandardOutput().contains(c.text));
    }
}

} // namespace
