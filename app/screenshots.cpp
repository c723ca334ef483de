// Renders the main window, with a reader open on the emulated reader, and
// the Initialize Port dialog into PNG files for the documentation.
// Usage: QT_QPA_PLATFORM=offscreen screenshots [folder]   (default docs/screenshots)
#include "app/command_id.h"
#include "app/main_frame.h"
#include "app/port_dialog.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// Plays the operator: photographs the port dialog and opens the port with it.
class Photographer : public ui::Prompter {
public:
    explicit Photographer(QDir folder) : folder_(std::move(folder)) {}

    ui::Answer showMessage(QWidget*, const ui::Message& message) override {
        std::fprintf(stderr, "screenshots: unexpected message \"%s\"\n", qPrintable(message.text));
        ok_ = false;
        return ui::answersFor(message.buttons).front();
    }
    std::optional<QString> chooseFile(QWidget*, const ui::FileRequest&) override { return std::nullopt; }
    int runModal(QDialog& dialog) override {
        auto* port = qobject_cast<app::PortDialog*>(&dialog);
        if (!port) return QDialog::Rejected;
        port->show();
        QApplication::processEvents();
        save(*port, "port-dialog.png");
        port->okButton.click();
        return port->result();
    }

    void save(QWidget& widget, const char* name) {
        const QString path = folder_.filePath(QString::fromLatin1(name));
        if (!widget.grab().save(path)) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
            ok_ = false;
        }
    }
    bool ok() const { return ok_; }

private:
    QDir folder_;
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

    app::CMainFrame frame;
    frame.resize(1100, 560);
    frame.show();
    frame.runCommand(app::command::OpenPort);
    frame.runCommand(app::command::TestCardType);
    QApplication::processEvents();
    photographer.save(frame, "main-window.png");

    ui::Prompter::install(nullptr);
    return photographer.ok() && frame.view().session().isOpen() ? 0 : 1;
}
