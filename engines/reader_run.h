// One reader's run of a command file, as taplab-run drives it: the passes,
// the result lines, a reader that falls silent and answers again, its JUnit
// report and its metrics. A run of several readers has one of these for each,
// on a thread of its own.
#pragma once

#include "engines/junit_report.h"
#include "engines/operation_script.h"
#include "engines/run_metrics.h"
#include "readerapi/reader.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace engines {

struct ReaderRunOptions {
    int passes = 1; // 0: until interrupted
    bool haltMode = false;
    bool ceaseless = false;
    bool report = false;   // keep every step for the JUnit report
    bool progress = false; // "pass n: m failed step(s)" on standard error, for one reader on a terminal
    std::FILE* lines = stdout;
    std::function<bool()> interrupted;
    // A reader that has answered nothing for this long is down: its run ends,
    // its remaining passes failed. Zero: it is tried once a second for ever.
    std::chrono::milliseconds giveUpAfter{0};
    std::function<std::string()> clockText; // "8.Time Show"'s time, read as each pass begins
};

class ReaderRun {
public:
    // `prefix` starts each line and message of this reader ("COM2: ", or
    // nothing when it is the only one); `index` is its reader in `metrics`.
    ReaderRun(QString suiteName, std::string prefix, RunMetrics& metrics, std::size_t index)
        : report_(std::move(suiteName)), prefix_(std::move(prefix)), metrics_(metrics), index_(index) {}

    // The passes asked for, or fewer when interrupted.
    void run(const readerapi::Reader& reader, const OperationScript& script, const ReaderRunOptions& options);

    std::size_t failures() const { return failures_; }
    int passesRun() const { return passesRun_; }
    // Interrupted before the passes asked for were done.
    bool cutShort() const { return cutShort_; }
    // Given up on: it answered nothing for ReaderRunOptions::giveUpAfter.
    bool down() const { return down_; }
    JUnitReport& report() { return report_; }
    const std::string& prefix() const { return prefix_; }

private:
    void tell(const ReaderRunOptions& options, const char* message) const;

    JUnitReport report_;
    std::string prefix_;
    RunMetrics& metrics_;
    std::size_t index_;
    std::size_t failures_ = 0;
    int passesRun_ = 0;
    bool cutShort_ = false;
    bool down_ = false;
};

} // namespace engines
