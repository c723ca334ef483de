// The Intensify Test's runner: passes of a three-step script through the
// dialog (offscreen, the result list trimmed as it grows) and headless, as
// taplab-run makes them. Counters report steps a second. The dialog runs
// again with the protocol trace window open, listing every exchange.
#include "engines/intensify_test_dialog.h"
#include "engines/step_runner.h"
#include "trace/trace_window.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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

void IntensifyDialogContinuous(benchmark::State& state) {
    vqemu::reset();
    // With the trace window: its own trace file and its list, refreshed
    // about as often as its timer would at this pace.
    std::unique_ptr<trace::TraceWindow> window;
    if (state.range(0) == 1) window = std::make_unique<trace::TraceWindow>(nullptr, QString());
    session::ReaderSession session;
    session.reader = readerapi::Reader::open(VQRF32_USB, 115200);
    engines::IntensifyTestDialog dialog;
    dialog.takeFrom(session);
    // The script as the editor builds it: the operations need no parameter dialog here.
    for (int kind : {1, 6, 7}) {
        dialog.operationList.setCurrentRow(kind);
        dialog.addButton.click();
    }
    dialog.continuousBox.setChecked(true);
    dialog.testButton.click();
    std::int64_t steps = 0;
    for (auto _ : state) {
        dialog.tick();
        steps += 3;
        if (window && steps % 300 == 0) window->refresh();
    }
    dialog.stopButton.click();
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    vqemu::reset();
}
BENCHMARK(IntensifyDialogContinuous)->ArgName("traced")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
