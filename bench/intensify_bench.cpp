// The Intensify Test's runner: passes of a three-step script through the
// dialog (offscreen, the result list trimmed as it grows) and headless, as
// taplab-run makes them. Counters report steps a second. The dialog runs
// again traced: with the protocol trace window open (traced:1), which writes
// its own trace file and lists every exchange, and to a trace file alone
// (traced:2). Goals: the dialog at least 2,000 steps a second, and traced
// to a file at least 0.8 x the steps a second untraced, measured in turns
// after the benchmarks (the window's figure beside it); missed, the run
// fails.
#include "engines/intensify_test_dialog.h"
#include "engines/step_runner.h"
#include "goal_reporter.h"
#include "trace/trace_window.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engines::OperationKind;
using engines::ScriptOperation;

engines::OperationScript threeSteps() {
    engines::OperationScript script;
    script.append(ScriptOperation::plain(OperationKind::FindCard));
    script.append(ScriptOperation::authentication(0, 1));
    script.append(ScriptOperation::read(4));
    return script;
}

enum class Tracing { Off = 0, Window = 1, File = 2 };

// The dialog running the script continuously. The trace window writes its
// own trace file, and its list is refreshed by its own timer, which runs as
// the dialog lets events through between steps, as in the program. A trace
// file alone is bounded as the window bounds its own.
class DialogRun {
public:
    static constexpr int kStepsPerTick = 3;

    explicit DialogRun(Tracing tracing) {
        vqemu::reset();
        if (tracing == Tracing::Window) window_ = std::make_unique<trace::TraceWindow>(nullptr, QString());
        ready_ = tracing != Tracing::File;
        if (tracing == Tracing::File) {
            const QByteArray file = files_.filePath(QStringLiteral("t.pcapng")).toUtf8();
            traceFile_ = files_.isValid() && vq_trace_start(file.constData(), 0) == VQ_OK;
            ready_ = traceFile_ && vq_trace_limit(4, 16 * 1024 * 1024) == VQ_OK;
        }
        session_.reader = readerapi::Reader::open(VQRF32_USB, 115200);
        dialog_.takeFrom(session_);
        // The script as the editor builds it: the operations need no parameter dialog here.
        for (int kind : {1, 6, 7}) {
            dialog_.operationList.setCurrentRow(kind);
            dialog_.addButton.click();
        }
        dialog_.continuousBox.setChecked(true);
        dialog_.testButton.click();
    }
    ~DialogRun() {
        dialog_.stopButton.click();
        if (window_) window_->refresh();
        if (traceFile_) vq_trace_stop();
        vqemu::reset();
    }
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

    // False when the trace file could not be started.
    bool ready() const { return ready_; }
    void tick() { dialog_.tick(); }
    // Steps a second over this many ticks.
    double rate(int ticks) {
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < ticks; ++i)
            tick();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        return ticks * kStepsPerTick / took.count();
    }

private:
    QTemporaryDir files_;
    bool traceFile_ = false;
    bool ready_ = false;
    std::unique_ptr<trace::TraceWindow> window_;
    session::ReaderSession session_;
    engines::IntensifyTestDialog dialog_;
};

void IntensifyDialogContinuous(benchmark::State& state) {
    DialogRun run(static_cast<Tracing>(state.range(0)));
    if (!run.ready()) {
        state.SkipWithError("cannot trace");
        return;
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        run.tick();
        steps += DialogRun::kStepsPerTick;
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(IntensifyDialogContinuous)
    ->ArgName("traced")
    ->Arg(static_cast<int>(Tracing::Off))
    ->Arg(static_cast<int>(Tracing::Window))
    ->Arg(static_cast<int>(Tracing::File))
    ->Unit(benchmark::kMicrosecond);

void HeadlessPasses(benchmark::State& state) {
    vqemu::reset();
    const readerapi::Reader reader = readerapi::Reader::open(VQRF32_USB, 115200);
    const engines::OperationScript script = threeSteps();
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::int64_t steps = 0;
    for (auto _ : state) {
        engines::runPass(reader, script, {}, false, [&](std::size_t, const engines::StepOutcome& outcome) {
            for (const std::string& line : outcome.lines)
                std::fprintf(sink, "%s\n", line.c_str());
            ++steps;
        });
    }
    std::fclose(sink);
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    vqemu::reset();
}
BENCHMARK(HeadlessPasses)->Unit(benchmark::kMicrosecond);

constexpr double kTracedGoal = 0.8;
constexpr double kDialogGoal = 2000; // steps a second

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Traced and untraced in turns, the same ticks each: the ratio is the median
// of the pairs', so that a busy moment of the machine weighs on one pair
// only. Nothing when the trace could not be started.
std::optional<double> tracedRatio(Tracing tracing, const char* what) {
    constexpr int kPairs = 5;
    constexpr int kTicks = 20000;
    std::vector<double> plain, traced, ratios;
    for (int i = 0; i < kPairs; ++i) {
        plain.push_back(DialogRun(Tracing::Off).rate(kTicks));
        DialogRun run(tracing);
        if (!run.ready()) return std::nullopt;
        traced.push_back(run.rate(kTicks));
        ratios.push_back(traced.back() / plain.back());
    }
    const double ratio = median(ratios);
    std::printf("the dialog %s: %.0f steps/s, untraced %.0f (medians of %d pairs): %.2f x\n", what,
                median(traced), median(plain), kPairs, ratio);
    return ratio;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter(std::map<std::string, GoalReporter::Floor>{
        {"IntensifyDialogContinuous", {"steps_per_second", kDialogGoal}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    tracedRatio(Tracing::Window, "with the trace window open");
    const auto file = tracedRatio(Tracing::File, "traced to a file");
    const bool met = file && *file >= kTracedGoal && !reporter.missed();
    std::printf("goal (traced to a file at least %.1f x untraced): %s\n", kTracedGoal,
                met ? "met" : "missed");
    return met ? 0 : 1;
}
