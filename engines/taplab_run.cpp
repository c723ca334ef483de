// taplab-run: runs an Intensify Test command file against a reader, without
// a window, for production lines and CI servers.
#include "cli/reader_options.h"
#include "common/clock_text.h"
#include "engines/command_file.h"
#include "engines/junit_report.h"
#include "engines/step_runner.h"
#include "readerapi/reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Exit statuses.
enum Exit : int {
    Passed = 0,
    StepFailed = 1,
    BadUsage = 2,
    BadCommandFile = 3,
    NoReader = 4,
    Interrupted = 130, // before the passes asked for were done, every step so far passed
};

volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl+C (or SIGTERM) ends the run after the step in hand; the
// handler is then the default again, so a second one ends the program at once.
void onInterrupt(int) {
    interrupted = 1;
}

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Waits up to a second, less when interrupted.
void waitASecond() {
    for (int i = 0; i < 20 && !interrupted; ++i) {
        const timespec step{0, 50'000'000};
        nanosleep(&step, nullptr);
    }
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

int usage(const QString& message) {
    std::fprintf(stderr, "taplab-run: %s\nTry taplab-run --help.\n", qPrintable(message));
    return BadUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("taplab-run"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAPLAB_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Runs an Intensify Test command file (*.cmd) against a reader and prints the result lines.\n"
        "Exit status: 0 every step passed, 1 a step failed (an operation of unknown kind too), 2 bad usage,\n"
        "3 the command file was refused (empty, not a regular file, not whole records, more than 50),\n"
        "4 the reader could not be opened, 130 interrupted before the passes asked for were done.\n"
        "Ctrl+C ends the run after the step in hand and writes the report; a second Ctrl+C ends it at "
        "once."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The command file to run."));
    cli::ReaderOptions readerOptions;
    readerOptions.addTo(options);
    const QCommandLineOption passes(
        QStringLiteral("passes"),
        QStringLiteral("Passes over the script (default 1); 0 runs until interrupted."), QStringLiteral("n"),
        QStringLiteral("1"));
    const QCommandLineOption halt(QStringLiteral("halt"),
                                  QStringLiteral("HALT Mode: \"1.Find Card\" finds only cards not halted."));
    const QCommandLineOption ceaseless(
        QStringLiteral("error-ceaseless"),
        QStringLiteral("ERROR Ceaseless: a failed step does not end its pass."));
    const QCommandLineOption junit(
        QStringLiteral("junit"),
        QStringLiteral(
            "Write a JUnit XML report to this file (- for standard output, the result lines then go to "
            "standard error). Past 10000 step runs, one test case per step with its counts."),
        QStringLiteral("file"));
    options.addOptions({passes, halt, ceaseless, junit});
    if (!options.parse(QCoreApplication::arguments())) return usage(options.errorText());
    if (options.isSet(QStringLiteral("help"))) options.showHelp(Passed);
    if (options.isSet(QStringLiteral("version"))) options.showVersion();

    const QStringList files = options.positionalArguments();
    if (files.size() != 1) return usage(QStringLiteral("give one command file"));
    if (const auto wrong = readerOptions.take(options)) return usage(*wrong);
    bool ok = false;
    const int passCount = options.value(passes).toInt(&ok);
    if (!ok || passCount < 0) return usage(QStringLiteral("--passes takes a number, 0 or more"));
    if (options.isSet(junit) && options.value(junit).isEmpty())
        return usage(QStringLiteral("--junit takes a file name, or - for standard output"));

    const engines::CommandFileRead read = engines::readCommandFile(files.front());
    switch (read.outcome) {
    case engines::CommandFileRead::Outcome::Read:
        break;
    case engines::CommandFileRead::Outcome::CannotOpen:
        return fail(BadCommandFile, QString::fromStdString(read.why));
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
    // Nothing to run would pass for a run that passed.
    if (read.script.empty())
        return fail(BadCommandFile, QStringLiteral("%1 holds no operations").arg(files.front()));

    const readerapi::Reader reader = readerOptions.open();
    if (!reader.isOpen()) return fail(NoReader, readerOptions.openFailure(reader));

    catchInterrupts();
    // With the report on standard output, the result lines go to standard error.
    const bool reportOnStdout = options.isSet(junit) && engines::isStandardOutput(options.value(junit));
    FILE* const lines = reportOnStdout ? stderr : stdout;
    const bool progress = !reportOnStdout && isatty(STDERR_FILENO) != 0;
    engines::JUnitReport report(QFileInfo(files.front()).completeBaseName());
    std::size_t failures = 0;
    bool silentReader = false; // said so, and now trying once a second
    int pass = 1;
    bool passCut = false; // the last pass ended by an interrupt
    QElapsedTimer clock;
    for (; (passCount == 0 || pass <= passCount) && !interrupted; ++pass) {
        const engines::StepOptions stepOptions{options.isSet(halt), clockNow()};
        bool answered = false;
        clock.start();
        const engines::PassResult result = engines::runPass(
            reader, read.script, stepOptions, options.isSet(ceaseless),
            [&](std::size_t step, const engines::StepOutcome& outcome) {
                for (const std::string& line : outcome.lines)
                    std::fprintf(lines, "%s\n", line.c_str());
                // An operation of a kind the runner does not know is not a step that passed.
                const bool failed = outcome.failed || outcome.unknown;
                // Passing lines may wait in the buffer; a failure is seen at once, even through a pipe.
                if (failed) std::fflush(lines);
                failures += failed ? 1 : 0;
                answered = answered || !outcome.noAnswer;
                if (options.isSet(junit))
                    report.add({pass, step, engines::operationName(read.script.at(step).kind), outcome.lines,
                                failed, static_cast<double>(clock.nsecsElapsed()) / 1e9});
                clock.restart();
            },
            [] { return interrupted != 0; });
        passCut = result.interrupted;
        if (progress) std::fprintf(stderr, "\rpass %d: %zu failed step(s)", pass, failures);
        // A reader gone answers at once, with an error: try again once a second, not flat out.
        if (!answered && !silentReader) {
            std::fflush(lines);
            if (progress) std::fprintf(stderr, "\n");
            std::fprintf(stderr, "taplab-run: the reader does not answer; trying once a second\n");
            silentReader = true;
        } else if (answered && silentReader) {
            std::fflush(lines);
            if (progress) std::fprintf(stderr, "\n");
            std::fprintf(stderr, "taplab-run: the reader answers again\n");
            silentReader = false;
        }
        if (silentReader && (passCount == 0 || pass < passCount)) waitASecond();
    }
    if (progress) std::fprintf(stderr, "\n");
    std::fflush(stdout);
    std::fflush(stderr);
    const int passesRun = pass - 1;
    const bool cutShort = passCount != 0 && (passCut || (interrupted && passesRun < passCount));
    const int status = failures > 0 ? StepFailed : cutShort ? Interrupted : Passed;
    if (options.isSet(junit) && !engines::writeReport(options.value(junit), report.xml())) {
        // The steps' verdict stands: a report lost does not turn failures into bad usage.
        fail(status, QStringLiteral("cannot write the report to %1").arg(options.value(junit)));
        return status == Passed ? BadUsage : status;
    }
    if (cutShort) fail(status, QStringLiteral("interrupted in pass %1 of %2").arg(passesRun).arg(passCount));
    return status;
}
