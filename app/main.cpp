// TAPLAB: start-up only.
#include "app/application.h"
#include "app/language.h"
#include "app/port_dialog.h"
#include "app/startup_report.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>

namespace {

struct Options {
    QCommandLineOption exitWhenShown{
        QStringLiteral("exit-when-shown"),
        QStringLiteral("Print the time from process start to the main window being shown, then exit.")};
    QCommandLineOption rs485{
        QStringLiteral("rs485"),
        QStringLiteral(
            "Offer RS-485 mode in Initialize Port: the reader's address and baud-rate detection.")};
    QCommandLineOption lang{
        QStringLiteral("lang"),
        QStringLiteral("The language of the program's texts: %1 (the default) or %2.")
            .arg(app::languages().first(), app::languages().mid(1).join(QStringLiteral(", "))),
        QStringLiteral("language"), app::languages().first()};

    void addTo(QCommandLineParser& parser) const {
        parser.setApplicationDescription(QStringLiteral("Test bench for contactless card readers."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(exitWhenShown);
        parser.addOption(rs485);
        parser.addOption(lang);
    }
};

// --help and --version need no window: answered before a display is looked for.
bool asksForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

void nameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("taplab"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAPLAB_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    const Options options;
    if (asksForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        nameTheProgram();
        QCommandLineParser parser;
        options.addTo(parser);
        parser.process(text); // shows the text and exits
        return 0;
    }

    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    options.addTo(parser);
    parser.process(qtApp);
    if (!app::useLanguage(parser.value(options.lang))) {
        std::fprintf(stderr, "taplab: no texts in language \"%s\"; choose one of: %s\n",
                     qPrintable(parser.value(options.lang)),
                     qPrintable(app::languages().join(QStringLiteral(", "))));
        return 2;
    }
    app::PortDialog::offerRs485(parser.isSet(options.rs485));

    app::Application application;
    if (!application.initInstance()) return 1;
    if (parser.isSet(options.exitWhenShown)) app::exitWhenShown();
    return QApplication::exec();
}
