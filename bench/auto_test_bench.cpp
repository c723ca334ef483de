// One tick of the Automatic Test on an S70 card, through the dialog as the
// operator sees it: 41 card requests, 40 authentications, 256 block reads and
// 256 dump lines on the emulated reader. Run offscreen. Goal: 100 ms a tick,
// well inside the timer's second.
#include "engines/auto_test_dialog.h"
#include "goal_reporter.h"
#include "session/reader_session.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kGoalMs = 100.0;

void AutoTestTickS70(benchmark::State& state) {
    vqemu::reset();
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareS70);
    session::ReaderSession session;
    session.reader = readerapi::Reader::open(VQRF32_USB, 115200);
    session.cardType = common::CardType::MifareS70;
    engines::AutoTestDialog dialog;
    dialog.takeFrom(session);
    dialog.initDialog();
    dialog.show();
    for (auto _ : state) {
        const int good = dialog.goodCount();
        dialog.tick();
        if (dialog.goodCount() != good + 1 || dialog.dumpList.count() != 256) {
            state.SkipWithError("the card was not read whole");
            break;
        }
    }
    state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(AutoTestTickS70)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter({{"AutoTestTickS70", kGoalMs}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.missed() ? 1 : 0;
}
