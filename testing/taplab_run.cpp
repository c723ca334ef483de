// taplab-run: runs an Intensify Test command file against a reader, without
// a window, for production lines and CI servers.
#include "common/clock_text.h"
#include "readerapi/reader.h"
#include "testing/command_file.h"
#include "testing/junit_report.h"
#include "testing/step_runner.h"

#include "vqrf32.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Exit statuses.
enum Exit : int { Passed = 0, StepFailed = 1, BadUsage = 2, BadCommandFile = 3, NoReader = 4 };

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

std::optional<std::int16_t> portNumber(const QString& name) {
    if (name.compare(QStringLiteral("USB"), Qt::CaseInsensitive) == 0) return VQRF32_USB;
    static const QRegularExpression com(QStringLiteral("^COM([1-9]|1[0-9]|20)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(name);
    if (!match.hasMatch()) return std::nullopt;
    return static_cast<std::int16_t>(match.captured(1).toInt() - 1);
}

std::string clockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return common::readerClockText(local);
}

int fail(int status, const QString& message) {
    std::fprintf(stderr, "taplab-run: %s\n", qPrintable(message));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("taplab-run"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Runs an Intensify Test command file (*.cmd) against a reader and prints the result lines.\n"
        "Exit status: 0 every step passed, 1 a step failed, 2 bad usage, 3 the command file was refused,\n"
        "4 the reader could not be opened."));
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The command file to run."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("USB (default) or COM1 to COM20."),
                                  QStringLiteral("port"), QStringLiteral("USB"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Baud rate (default 115200)."),
                                  QStringLiteral("rate"), QStringLiteral("115200"));
    const QCommandLineOption rs485(
        QStringLiteral("rs485"),
        QStringLiteral("Open in RS-485 mode, talking to the reader at this address."),
        QStringLiteral("address"));
    const QCommandLineOption passes(
        QStringLiteral("passes"),
        QStringLiteral("Passes over the script (default 1); 0 runs until interrupted."), QStringLiteral("n"),
        QStringLiteral("1"));
    const QCommandLineOption halt(QStringLiteral("halt"),
                                  QStringLiteral("HALT Mode: \"1.Find Card\" finds only cards not halted."));
    const QCommandLineOption ceaseless(
        QStringLiteral("error-ceaseless"),
        QStringLiteral("ERROR Ceaseless: a failed step does not end its pass."));
    const QCommandLineOption junit(QStringLiteral("junit"),
                                   QStringLiteral("Write a JUnit XML report to this file."),
                                   QStringLiteral("file"));
    options.addOptions({port, baud, rs485, passes, halt, ceaseless, junit});
    options.process(app);

    const QStringList files = options.positionalArguments();
    if (files.size() != 1) return fail(BadUsage, QStringLiteral("give one command file (see --help)"));
    const auto portNo = portNumber(options.value(port));
    if (!portNo) return fail(BadUsage, QStringLiteral("--port takes USB or COM1 to COM20"));
    bool ok = false;
    const int baudRate = options.value(baud).toInt(&ok);
    if (!ok || baudRate <= 0) return fail(BadUsage, QStringLiteral("--baud takes a baud rate such as 9600"));
    const int passCount = options.value(passes).toInt(&ok);
    if (!ok || passCount < 0) return fail(BadUsage, QStringLiteral("--passes takes a number, 0 or more"));
    int address = 0;
    if (options.isSet(rs485)) {
        address = options.value(rs485).toInt(&ok);
        if (!ok || address < 0 || address > 254)
            return fail(BadUsage, QStringLiteral("--rs485 takes a reader address from 0 to 254"));
    }

    const engines::CommandFileRead read = engines::readCommandFile(files.front());
    switch (read.outcome) {
    case engines::CommandFileRead::Outcome::Read:
        break;
    case engines::CommandFileRead::Outcome::CannotOpen:
        return fail(BadCommandFile, QStringLiteral("cannot open %1").arg(files.front()));
    case engines::CommandFileRead::Outcome::BadLength:
        return fail(BadCommandFile,
                    QStringLiteral("%1 is not a command file: its length is not a whole number of "
                                   "44-byte records")
                        .arg(files.front()));
    case engines::CommandFileRead::Outcome::TooMany:
        return fail(BadCommandFile, QStringLiteral("%1 holds more than %2 operations")
                                        .arg(files.front())
                                        .arg(engines::OperationScript::kCapacity));
    }

    if (options.isSet(rs485)) readerapi::Reader::setBusAddress(static_cast<std::uint8_t>(address));
    const readerapi::Reader reader = readerapi::Reader::open(
        *portNo, baudRate,
        options.isSet(rs485) ? readerapi::Reader::Mode::Bus : readerapi::Reader::Mode::Plain);
    if (!reader.isOpen())
        return fail(NoReader, QStringLiteral("cannot open the reader on %1 (status %2)")
                                  .arg(options.value(port))
                                  .arg(reader.openResult()));

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const bool progress = isatty(STDERR_FILENO) != 0;
    std::vector<engines::StepRecord> records;
    std::size_t failures = 0;
    QElapsedTimer clock;
    for (int pass = 1; (passCount == 0 || pass <= passCount) && !interrupted; ++pass) {
        const engines::StepOptions stepOptions{options.isSet(halt), clockNow()};
        clock.start();
        engines::runPass(reader, read.script, stepOptions, options.isSet(ceaseless),
                         [&](std::size_t step, const engines::StepOutcome& outcome) {
                             for (const std::string& line : outcome.lines)
                                 std::printf("%s\n", line.c_str());
                             failures += outcome.failed ? 1 : 0;
                             if (options.isSet(junit))
                                 records.push_back({pass, step,
                                                    engines::operationName(read.script.at(step).kind),
                                                    outcome.lines, outcome.failed,
                                                    static_cast<double>(clock.nsecsElapsed()) / 1e9});
                             clock.restart();
                         });
        if (progress) std::fprintf(stderr, "\rpass %d: %zu failed step(s)", pass, failures);
    }
    if (progress) std::fprintf(stderr, "\n");
    std::fflush(stdout);
    if (options.isSet(junit) &&
        !engines::writeJUnitReport(options.value(junit), QFileInfo(files.front()).completeBaseName(),
                                   records))
        return fail(BadUsage, QStringLiteral("cannot write %1").arg(options.value(junit)));
    return failures == 0 ? Passed : StepFailed;
}
