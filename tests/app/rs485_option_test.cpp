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

// Texts and mistakes need no window: without a display the program answers,
// or says what is wrong and ends with 2, and never aborts looking for one.
TEST(ProgramText, HelpVersionAndBadArgumentsNeedNoDisplay) {
    // No platform plugin that could start: a window would abort the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    struct Case {
        QStringList arguments;
        int status;
        const char* text; // on standard output with 0, on standard error otherwise
    };
    const Case cases[] = {
        {{"--help"}, 0, "--exit-when-shown"},
        {{"-h"}, 0, "--rs485"},
        {{"--version"}, 0, "taplab 7."},
        {{"--lang", "xx"}, 2, "no texts in language \"xx\"; choose one of: zh, en"},
        {{"--lang"}, 2, "Missing value after '--lang'."},
        {{"--bogus"}, 2, "Unknown option 'bogus'."},
        {{"--lang", "x\x1b[2Jy"}, 2, "no texts in language \"x\\x1b[2Jy\""},
        {{"card.json"}, 2, "taplab takes no file or other argument: card.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TAPLAB_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        const QByteArray said =
            c.status == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
        EXPECT_TRUE(said.contains(c.text)) << said.toStdString();
    }
}

} // namespace
