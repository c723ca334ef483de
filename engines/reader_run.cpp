#include "engines/reader_run.h"

#include "engines/step_runner.h"

#include <QElapsedTimer>

#include <ctime>

namespace engines {

namespace {

// Up to a second, less when interrupted.
void waitASecond(const ReaderRunOptions& options) {
    for (int i = 0; i < 20 && !options.interrupted(); ++i) {
        const timespec step{0, 50'000'000};
        nanosleep(&step, nullptr);
    }
}

} // namespace

void ReaderRun::tell(const ReaderRunOptions& options, const char* message) const {
    std::fflush(options.lines);
    if (options.progress) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "taplab-run: %s%s\n", prefix_.c_str(), message);
}

void ReaderRun::run(const readerapi::Reader& reader, const OperationScript& script,
                    const ReaderRunOptions& options) {
    bool silentReader = false; // said so, and now trying once a second
    int pass = 1;
    bool passCut = false; // the last pass ended by an interrupt
    QElapsedTimer clock;
    QElapsedTimer sinceAnswer; // since the reader last answered anything
    sinceAnswer.start();
    metrics_.setUp(index_, true);
    for (; (options.passes == 0 || pass <= options.passes) && !options.interrupted(); ++pass) {
        const StepOptions stepOptions{options.haltMode, options.clockText()};
        bool answered = false;
        std::size_t passFailures = 0;
        clock.start();
        const PassResult result = runPass(
            reader, script, stepOptions, options.ceaseless,
            [&](std::size_t step, const StepOutcome& outcome) {
                // One call a line: the lines of several readers' threads do not cut into each other.
                for (const std::string& line : outcome.lines)
                    std::fprintf(options.lines, "%s%s\n", prefix_.c_str(), line.c_str());
                // An operation of a kind the runner does not know is not a step that passed.
                const bool failed = outcome.failed || outcome.unknown;
                // Passing lines may wait in the buffer; a failure is seen at once, even through a pipe.
                if (failed) std::fflush(options.lines);
                passFailures += failed ? 1 : 0;
                answered = answered || !outcome.noAnswer;
                const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                const std::uint8_t kind = script.at(step).kind;
                metrics_.addStep(index_, kind, failed, seconds);
                if (options.report)
                    report_.add(
                        {pass, step, operationName(kind), outcome.lines, failed, seconds, outcome.why});
                clock.restart();
            },
            options.interrupted);
        passCut = result.interrupted;
        failures_ += passFailures;
        // A pass cut short by an interrupt with nothing failed is neither passed nor failed.
        if (passFailures > 0 || !passCut) metrics_.addPass(index_, passFailures == 0);
        if (options.progress) std::fprintf(stderr, "\rpass %d: %zu failed step(s)", pass, failures_);
        if (answered) sinceAnswer.restart();
        const auto giveUp = options.giveUpAfter.count();
        if (!answered && giveUp > 0 && sinceAnswer.elapsed() >= giveUp &&
            (options.passes == 0 || pass < options.passes)) {
            // Down: the passes left fail at once, and the other readers' runs go on without waiting for it.
            const QString why =
                QStringLiteral("the reader has answered nothing for %1 s: given up, passes %2 to %3 not run")
                    .arg(static_cast<double>(giveUp) / 1000.0)
                    .arg(pass + 1)
                    .arg(options.passes == 0 ? QStringLiteral("the end") : QString::number(options.passes));
            tell(options, qPrintable(why));
            report_.setError(why, QStringLiteral("the reader answers"));
            if (options.passes != 0)
                for (int left = pass + 1; left <= options.passes; ++left)
                    metrics_.addPass(index_, false);
            metrics_.setUp(index_, false);
            down_ = true;
            ++failures_;
            ++pass;
            break;
        }
        // A reader gone answers at once, with an error: try again once a second, not flat out.
        if (!answered && !silentReader) {
            tell(options, "the reader does not answer; trying once a second");
            silentReader = true;
            metrics_.setUp(index_, false);
        } else if (answered && silentReader) {
            tell(options, "the reader answers again");
            silentReader = false;
            metrics_.setUp(index_, true);
        }
        if (silentReader && (options.passes == 0 || pass < options.passes)) waitASecond(options);
    }
    if (options.progress) std::fprintf(stderr, "\n");
    passesRun_ = pass - 1;
    cutShort_ = options.passes != 0 && (passCut || (options.interrupted() && passesRun_ < options.passes));
}

} // namespace engines
