/*
 * Tests ui::pumpOneMessage: it delivers an event already queued, such as a queued click, and
 * returns at once when nothing is ready instead of waiting for a timer due later.
 */
#include "ui/pump.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(Pump, DeliversAClickWaitingInTheQueue) {
    QPushButton stop("Stop");
    int clicks = 0;
    QObject::connect(&stop, &QPushButton::clicked, [&clicks] { ++clicks; });
    QMetaObject::invokeMethod(&stop, &QPushButton::click, Qt::QueuedConnection);

    ui::pumpOneMessage();

    EXPECT_EQ(clicks, 1);
}

TEST(Pump, ReturnsAtOnceWhenNothingIsWaiting) {
    QTimer later;
    later.start(1000);
    QElapsedTimer clock;
    clock.start();

    ui::pumpOneMessage();

    EXPECT_LT(clock.elapsed(), 500);
}

} // namespace
