// TAPLAB: start-up only.
#include "app/application.h"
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
    options.process(qtApp);

    app::Application application;
    if (!application.initInstance()) return 1;
    if (options.isSet(exitWhenShown)) app::exitWhenShown();
    return QApplication::exec();
}
