// TAPLAB: start-up only.
#include "app/application.h"
#include "app/port_dialog.h"
#include "app/startup_report.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Test bench for contactless card readers."));
    options.addHelpOption();
    const QCommandLineOption exitWhenShown(
        QStringLiteral("exit-when-shown"),
        QStringLiteral("Print the time from process start to the main window being shown, then exit."));
    options.addOption(exitWhenShown);
    const QCommandLineOption rs485(
        QStringLiteral("rs485"),
        QStringLiteral(
            "Offer RS-485 mode in Initialize Port: the reader's address and baud-rate detection."));
    options.addOption(rs485);
    options.process(qtApp);
    app::PortDialog::offerRs485(options.isSet(rs485));

    app::Application application;
    if (!application.initInstance()) return 1;
    if (options.isSet(exitWhenShown)) app::exitWhenShown();
    return QApplication::exec();
}
