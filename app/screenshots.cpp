// Renders the main window, with a reader open on the emulated reader, and
// the dialogs it opens into PNG files for the documentation, each dialog
// named after its object name (portDialog: port-dialog.png).
// Usage: QT_QPA_PLATFORM=offscreen screenshots [folder]   (default docs/screenshots)
#include "app/about_dialog.h"
#include "app/language.h"
#include "app/main_frame.h"
#include "app/port_dialog.h"
#include "cards/fm11rf32_dialog.h"
#include "engines/auto_test_dialog.h"
#include "engines/command_file.h"
#include "engines/intensify_test_dialog.h"
#include "engines/param_dialogs.h"
#include "mifare/whole_card_dialog.h"
#include "session/command_id.h"
#include "trace/trace_window.h"
#include "ui/modal.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Plays the operator: photographs the port dialog and opens the port with it.
class Photographer : public ui::Prompter {
public:
    explicit Photographer(const QDir& folder) : folder_(folder) {}

    // The reader the soak tests' charts are made on.
    const readerapi::Reader* reader = nullptr;

    ui::Answer showMessage(QWidget*, const ui::Message& message) override {
        if (expected_.removeOne(message.text)) return ui::answersFor(message.buttons).front();
        std::fprintf(stderr, "screenshots: unexpected message \"%s\"\n", qPrintable(message.text));
        ok_ = false;
        return ui::answersFor(message.buttons).front();
    }
    // The Intensify Test loads its script from a command file.
    std::optional<QString> chooseFile(QWidget*, const ui::FileRequest& request) override {
        if (request.fileName != QStringLiteral("*.cmd") || !scripts_.isValid()) return std::nullopt;
        const QString path = scripts_.filePath(QStringLiteral("soak.cmd"));
        engines::OperationScript script;
        script.append(engines::ScriptOperation::loadKey(2, 9, "A0A1A2A3A4A5")); // not the card's key
        script.append(engines::ScriptOperation::plain(engines::OperationKind::FindCard));
        script.append(engines::ScriptOperation::authentication(0, 1));
        script.append(engines::ScriptOperation::read(4));
        script.append(engines::ScriptOperation::authentication(2, 9));
        script.append(engines::ScriptOperation::read(36));
        if (!engines::writeCommandFile(path, script)) return std::nullopt;
        return path;
    }
    int runModal(QDialog& dialog) override {
        // The whole-card tool is shown holding the card it read.
        if (auto* card = qobject_cast<mifare::WholeCardDialog*>(&dialog)) {
            card->allButton.click();
            card->readButton.click();
        }
        if (auto* test = qobject_cast<engines::AutoTestDialog*>(&dialog)) chartAutoTest(*test);
        if (auto* test = qobject_cast<engines::IntensifyTestDialog*>(&dialog)) chartIntensifyTest(*test);
        // The FM11RF32 dialog is shown holding a sector it verified and read.
        if (auto* fm11rf32 = qobject_cast<cards::Fm11rf32Dialog*>(&dialog)) {
            expected_ << QStringLiteral("校验成功");
            fm11rf32->allBox.click(); // the card is halted by the tests before
            fm11rf32->verifyButton.click();
            fm11rf32->readButton.click();
            fm11rf32->blockList.setCurrentRow(1);
        }
        dialog.show();
        QApplication::processEvents();
        QString name;
        for (QChar c : dialog.objectName())
            name += c.isUpper() ? QStringLiteral("-") + c.toLower() : QString(c);
        save(dialog, name + QStringLiteral(".png"));
        auto* port = qobject_cast<app::PortDialog*>(&dialog);
        if (!port) return QDialog::Rejected;
        port->okButton.click();
        return port->result();
    }

    void save(QWidget& widget, const QString& name) {
        const QString path = folder_.filePath(name);
        if (!widget.grab().save(path)) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
            ok_ = false;
        }
    }
    bool ok() const { return ok_; }

private:
    // A clock that moves on 6 to 11 seconds each time it is read, so that the
    // charts span some minutes and their passes take different times.
    static std::function<QDateTime()> steppingClock() {
        return [clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0)), call = 0]() mutable {
            clock = clock.addMSecs(6000 + (call++ * 2371) % 5000);
            return clock;
        };
    }

    void photographChart(QDialog& window, const QString& name) {
        window.resize(640, 620);
        window.show();
        QApplication::processEvents();
        save(window, name);
        window.hide();
    }

    // Thirty cards, every seventh read with the third key set, whose key of
    // sector 9 the card does not have; the last card's dump stays shown.
    void chartAutoTest(engines::AutoTestDialog& test) {
        const std::uint8_t thirdSet = readerapi::keyMode(2, readerapi::KeyKind::A);
        for (int s = 0; s < 16 && reader; ++s)
            reader->loadKey(thirdSet, static_cast<std::uint8_t>(s), s == 9 ? "A0A1A2A3A4A5" : "5E2D9C417A0B");
        test.now = steppingClock();
        test.startButton.click();
        for (int card = 0; card < 30; ++card) {
            test.keySetCombo.setCurrentIndex(card % 7 == 3 ? 2 : 0);
            test.tick();
        }
        test.stopButton.click();
        test.keySetCombo.setCurrentIndex(0);
        test.chartButton.click();
        if (auto* window = test.chart().window())
            photographChart(*window, QStringLiteral("auto-test-results.png"));
    }

    // A script with a sector the card keeps its key from, run forty times.
    void chartIntensifyTest(engines::IntensifyTestDialog& test) {
        test.loadButton.click();
        test.ceaselessBox.setChecked(true);
        test.now = steppingClock();
        test.testButton.click();
        for (int pass = 0; pass < 40; ++pass)
            test.tick();
        test.chartButton.click();
        if (auto* window = test.chart().window())
            photographChart(*window, QStringLiteral("intensify-test-results.png"));
    }

    QTemporaryDir scripts_;

    QDir folder_;
    QStringList expected_; // reports of the actions taken for a picture
    bool ok_ = true;
};

} // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Photographer photographer{QDir(folder)};
    ui::Prompter::install(&photographer);

    // The main window in English first; the port dialog's picture is taken again in Chinese below.
    // The trace window listens from the start and is photographed last.
    auto photographMainWindow = [&photographer](const QString& name) {
        auto frame = std::make_unique<app::CMainFrame>();
        frame->resize(1100, 560);
        frame->show();
        frame->runCommand(session::command::ProtocolTrace);
        frame->runCommand(session::command::OpenPort);
        frame->runCommand(session::command::TestCardType);
        QApplication::processEvents();
        photographer.save(*frame, name);
        return frame;
    };
    app::useLanguage(QStringLiteral("en"));
    photographMainWindow(QStringLiteral("main-window-en.png"));
    app::useLanguage(QStringLiteral("zh"));
    const auto main = photographMainWindow(QStringLiteral("main-window.png"));
    app::CMainFrame& frame = *main;
    photographer.reader = &frame.view().session().reader;

    // The dialogs as the commands open them: each is photographed and cancelled.
    frame.runCommand(session::command::LoadDeviceKey);
    frame.runCommand(session::command::SetMifareS70);
    frame.runCommand(session::command::LoadDeviceKey);
    frame.runCommand(session::command::SetMifareOne);
    for (int id :
         {session::command::Authentication, session::command::ReadAndWrite, session::command::ValueOperation,
          session::command::M1ReadAndWrite, session::command::DevicePanel, session::command::UserData,
          session::command::Rs485, session::command::IntensifyTest, session::command::AutomaticTest,
          session::command::ClearingTool})
        frame.runCommand(id);
    // The other card families.
    for (int id :
         {session::command::CpuCard, session::command::DesCard, session::command::Shc1102Card,
          session::command::Fm11rf005Card, session::command::UltralightCard, session::command::Fm11rf32Card})
        frame.runCommand(id);
    // The parameter dialogs open from the Intensify Test's editor.
    engines::KeyParamDialog loadKey(&frame, engines::KeyParamDialog::Load);
    engines::BlockParamDialog writeBlock(&frame, engines::BlockParamDialog::Write);
    engines::ModifyKeyParamDialog modifyKey(&frame);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&loadKey, &writeBlock, &modifyKey})
        ui::execModal(*dialog);

    app::AboutDialog about(&frame);
    ui::execModal(about);

    if (auto* trace = frame.findChild<trace::TraceWindow*>()) {
        trace->refresh();
        photographer.save(*trace, QStringLiteral("trace-window.png"));
    }

    ui::Prompter::install(nullptr);
    return photographer.ok() && frame.view().session().isOpen() ? 0 : 1;
}
