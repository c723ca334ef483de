// TAPLAB: start-up only.
#include "app/application.h"
#include "app/language.h"
#include "app/port_dialog.h"
#include "app/startup_report.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <optional>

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

// Qt's own options, taken by QApplication: known here so that the check
// below, made before there is an application, lets them through.
void addQtOptions(QCommandLineParser& parser) {
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
          "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// A text from the command line as it can be shown on a terminal: control
// characters as \xNN, so that an argument cannot move the cursor or clear the screen.
QString printable(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The command line checked before a display is looked for: a wrong option or
// language is said and ends the program with 2, wherever it runs. The
// message, or nothing when the command line is good.
std::optional<QString> commandLineFault(const Options& options, int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    options.addTo(parser);
    addQtOptions(parser);
    if (!parser.parse(arguments)) return parser.errorText() + QStringLiteral("\nTry taplab --help.");
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("taplab takes no file or other argument: %1\nTry taplab --help.")
            .arg(parser.positionalArguments().front());
    if (const QString language = parser.value(options.lang); !app::languages().contains(language))
        return QStringLiteral("no texts in language \"%1\"; choose one of: %2")
            .arg(language, app::languages().join(QStringLiteral(", ")));
    return std::nullopt;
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

    if (const auto fault = commandLineFault(options, argc, argv)) {
        std::fprintf(stderr, "taplab: %s\n", qPrintable(printable(*fault)));
        return 2;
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
