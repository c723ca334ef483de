#include "ui/dialog_timer.h"
#include "ui/pump.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until pred holds or two seconds have passed.
template <class Pred> bool waitFor(Pred pred) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < 2000)
        QTest::qWait(5);
    return pred();
}

TEST(DialogTimer, TicksUntilKilledAndRestartsWithTheNewPeriod) {
    QDialog dialog;
    int ticks = 0;
    ui::DialogTimer timer(dialog, [&ticks] { ++ticks; });

    timer.start(5);
    EXPECT_TRUE(waitFor([&] { return ticks >= 3; }));

    timer.start(60000); // one timer, now with a long period
    ticks = 0;
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.isActive());

    timer.kill();
    EXPECT_FALSE(timer.isActive());
}

TEST(DialogTimer, StopsWhenTheDialogEnds) {
    QDialog dialog;
    int ticks = 0;
    ui::DialogTimer timer(dialog, [&ticks] { ++ticks; });
    timer.start(5);
    dialog.reject();
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(30);
    EXPECT_EQ(ticks, 0);
}

// A tick that pumps while the next tick is already due is not entered again.
TEST(DialogTimer, TickThatPumpsIsNotReentered) {
    QDialog dialog;
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    ui::DialogTimer timer(dialog, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        QThread::msleep(5);
        ui::pumpOneMessage();
        --depth;
    });
    timer.start(1);

    EXPECT_TRUE(waitFor([&] { return ticks >= 5; }));
    EXPECT_EQ(deepest, 1);
}

} // namespace
