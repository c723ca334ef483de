// taplab-run: runs an Intensify Test command file against one reader or a
// fixture of them at once, without a window, for production lines and CI
// servers.
#include "cli/reader_options.h"
#include "cli/tool_outputs.h"
#include "common/clock_text.h"
#include "common/whole_file.h"
#include "engines/command_file.h"
#include "engines/junit_report.h"
#include "engines/reader_run.h"
#include "engines/run_metrics.h"
#include "readerapi/reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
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

// Set by the signal handler, read by every reader's thread.
std::atomic<bool> interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void handleBoth(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The first Ctrl+C (or SIGTERM) ends the run after the step in hand; both
// are then the default again, so a second of either ends the program at once.
void onInterrupt(int) {
    interrupted = true;
    handleBoth(SIG_DFL); // sigaction is async-signal-safe
}

void catchInterrupts() {
    handleBoth(onInterrupt);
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

// The worse of two readers' statuses: a reader not opened, then a failed
// step, then an interrupted run, then a run that passed.
int worse(int a, int b) {
    const auto rank = [](int status) {
        switch (status) {
        case NoReader:
            return 3;
        case StepFailed:
            return 2;
        case Interrupted:
            return 1;
        default:
            return 0;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

// Writes the metrics file whole; says once that it cannot.
class MetricsFile {
public:
    MetricsFile(QString path, const engines::RunMetrics& metrics)
        : path_(std::move(path)), metrics_(metrics) {}

    bool write() {
        if (path_.isEmpty()) return true;
        const std::string why =
            common::writeWholeFile(QFile::encodeName(path_).toStdString(), metrics_.text());
        if (why.empty()) return true;
        if (!said_)
            std::fprintf(stderr, "taplab-run: cannot write the metrics to %s: %s\n", qPrintable(path_),
                         why.c_str());
        said_ = true;
        return false;
    }

private:
    QString path_;
    const engines::RunMetrics& metrics_;
    bool said_ = false;
};

// How often the metrics file is written while the readers run.
constexpr std::chrono::seconds kMetricsRefresh{2};

int usage(const QString& message) {
    std::fprintf(stderr, "taplab-run: %s\nTry taplab-run --help.\n", qPrintable(message));
    return BadUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    cli::ignoreBrokenPipes();
    QCoreApplication::setApplicationName(QStringLiteral("taplab-run"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAPLAB_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Runs an Intensify Test command file (*.cmd) against a reader, or several at once, and prints the\n"
        "result lines (with several readers, each line starts with its port).\n"
        "Exit status: 0 every step passed, 1 a step failed (an operation of unknown kind too), 2 bad usage,\n"
        "3 the command file was refused (empty, not a regular file, not whole records, more than 50),\n"
        "4 a reader could not be opened, 130 interrupted before the passes asked for were done;\n"
        "with several readers, the worst of theirs.\n"
        "Ctrl+C ends the run after the step in hand and writes the report; a second Ctrl+C ends it at "
        "once."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The command file to run."));
    cli::ReaderOptions readerOptions(cli::ReaderOptions::Ports::Several);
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
            "standard error). Past 10000 step runs, one test case per step with its counts. With several "
            "readers, a test suite for each."),
        QStringLiteral("file"));
    const QCommandLineOption metrics(
        QStringLiteral("metrics"),
        QStringLiteral(
            "Keep the run's metrics in this file, in the text format Prometheus reads (for the node "
            "exporter's textfile collector): written whole, again every two seconds."),
        QStringLiteral("file"));
    const QCommandLineOption giveUpAfter(
        QStringLiteral("give-up-after"),
        QStringLiteral("A reader that answers nothing for this many seconds is down: its remaining passes "
                       "fail at once and the other readers go on (default 10; 0 tries it once a second "
                       "until the run ends)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    options.addOptions({passes, halt, ceaseless, junit, metrics, giveUpAfter});
    if (!options.parse(QCoreApplication::arguments())) return usage(options.errorText());
    if (options.isSet(QStringLiteral("help"))) options.showHelp(Passed);
    if (options.isSet(QStringLiteral("version"))) options.showVersion();

    const QStringList files = options.positionalArguments();
    if (files.size() != 1) return usage(QStringLiteral("give one command file"));
    if (const auto wrong = readerOptions.take(options)) return usage(*wrong);
    bool ok = false;
    const int passCount = options.value(passes).toInt(&ok);
    if (!ok || passCount < 0) return usage(QStringLiteral("--passes takes a number, 0 or more"));
    const int giveUpSeconds = options.value(giveUpAfter).toInt(&ok);
    if (!ok || giveUpSeconds < 0 || giveUpSeconds > 86400)
        return usage(QStringLiteral("--give-up-after takes a number of seconds, 0 to 86400"));
    if (options.isSet(junit) && options.value(junit).isEmpty())
        return usage(QStringLiteral("--junit takes a file name, or - for standard output"));
    // Written again and again, the metrics would come between the result lines.
    if (options.isSet(metrics) &&
        (options.value(metrics).isEmpty() || engines::isStandardOutput(options.value(metrics))))
        return usage(QStringLiteral("--metrics takes a file name"));
    // Each would overwrite the other: one of them would be lost, the run saying nothing.
    if (const auto same = cli::outputsApart({{QStringLiteral("--junit"), options.value(junit)},
                                             {QStringLiteral("--metrics"), options.value(metrics)},
                                             {QStringLiteral("--trace"), readerOptions.tracePath()}}))
        return usage(*same);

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

    const std::vector<cli::Port>& ports = readerOptions.ports();
    const bool several = ports.size() > 1;
    catchInterrupts();
    // With the report on standard output, the result lines go to standard error.
    const bool reportOnStdout = options.isSet(junit) && engines::isStandardOutput(options.value(junit));
    engines::ReaderRunOptions runOptions;
    runOptions.passes = passCount;
    runOptions.haltMode = options.isSet(halt);
    runOptions.ceaseless = options.isSet(ceaseless);
    runOptions.report = options.isSet(junit);
    runOptions.lines = reportOnStdout ? stderr : stdout;
    runOptions.progress = !several && !reportOnStdout && isatty(STDERR_FILENO) != 0;
    runOptions.interrupted = [] { return interrupted.load(); };
    runOptions.giveUpAfter = std::chrono::seconds(giveUpSeconds);
    runOptions.clockText = clockNow;

    std::vector<std::string> portNames;
    for (const cli::Port& port : ports)
        portNames.push_back(port.name.toStdString());
    engines::RunMetrics runMetrics(portNames, read.script);
    MetricsFile metricsFile(options.value(metrics), runMetrics);
    // One reader keeps the report it always had; a fixture's suites are told
    // apart by station and port.
    const QString host = QSysInfo::machineHostName();
    std::vector<std::unique_ptr<engines::ReaderRun>> runs;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const QString suite = several ? QStringLiteral("%1:%2").arg(host, ports[i].name)
                                      : QFileInfo(files.front()).completeBaseName();
        const std::string prefix = several ? ports[i].name.toStdString() + ": " : std::string();
        runs.push_back(std::make_unique<engines::ReaderRun>(suite, prefix, runMetrics, i));
        if (several) {
            runs.back()->report().addProperty(QStringLiteral("host"), host);
            runs.back()->report().addProperty(QStringLiteral("port"), ports[i].name);
            runs.back()->report().addProperty(QStringLiteral("command file"), files.front());
        }
    }

    // Each reader on its own thread and handle: one that cannot be opened,
    // falls silent or fails its steps holds none of the others up.
    std::vector<bool> opened(ports.size(), false);
    std::mutex finishedMutex;
    std::condition_variable finishedChanged;
    std::size_t finished = 0;
    readerOptions.startTrace();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        threads.emplace_back([&, i] {
            engines::ReaderRun& run = *runs[i];
            const readerapi::Reader reader = readerOptions.open(ports[i]);
            if (reader.isOpen()) {
                const auto version = reader.version();
                if (version) runMetrics.setVersion(i, *version);
                if (several)
                    run.report().addProperty(QStringLiteral("reader version"),
                                             version ? QString::fromStdString(*version) : QString());
                run.run(reader, read.script, runOptions);
            } else {
                const QString why = cli::ReaderOptions::openFailure(ports[i], reader);
                fail(NoReader, why);
                run.report().setError(why);
                runMetrics.setUp(i, false);
            }
            const std::lock_guard lock(finishedMutex);
            opened[i] = reader.isOpen();
            ++finished;
            finishedChanged.notify_all();
        });
    }
    for (;;) {
        metricsFile.write();
        std::unique_lock lock(finishedMutex);
        if (finishedChanged.wait_for(lock, kMetricsRefresh, [&] { return finished == ports.size(); })) break;
    }
    for (std::thread& thread : threads)
        thread.join();
    std::fflush(stdout);
    std::fflush(stderr);

    int status = Passed;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const engines::ReaderRun& run = *runs[i];
        status = worse(status, !opened[i]           ? NoReader
                               : run.failures() > 0 ? StepFailed
                               : run.cutShort()     ? Interrupted
                                                    : Passed);
    }
    // A file lost does not hide what the steps said: it is bad usage only when every step passed.
    const int lost = status == Passed ? BadUsage : status;
    int ending = status;
    if (!metricsFile.write()) ending = lost;         // said by the file, once
    if (!readerOptions.finishTrace()) ending = lost; // said by the library when it happened
    // One reader that could not be opened has run nothing to report.
    if (options.isSet(junit) && (several || opened.front())) {
        std::vector<const engines::JUnitReport*> suites;
        for (const auto& run : runs)
            suites.push_back(&run->report());
        const std::string why = common::writeWholeFile(QFile::encodeName(options.value(junit)).toStdString(),
                                                       engines::JUnitReport::xml(suites).toStdString());
        if (!why.empty()) {
            fail(status, QStringLiteral("cannot write the report to %1: %2")
                             .arg(options.value(junit), QString::fromStdString(why)));
            ending = lost;
        }
    }
    for (const auto& run : runs)
        if (run->cutShort())
            fail(status, QStringLiteral("%1interrupted in pass %2 of %3")
                             .arg(QString::fromStdString(run->prefix()))
                             .arg(run->passesRun())
                             .arg(passCount));
    return ending;
}
