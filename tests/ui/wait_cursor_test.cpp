#include "ui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape shown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST(WaitCursor, ShownForTheScopeOrUntilRestored) {
    QGuiApplication::setOverrideCursor(Qt::CrossCursor); // someone else's cursor
    {
        ui::WaitCursor wait;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        wait.restore();
        EXPECT_EQ(shown(), Qt::CrossCursor);
    } // restored once only: the other cursor stays
    EXPECT_EQ(shown(), Qt::CrossCursor);
    {
        ui::WaitCursor wait;
        EXPECT_EQ(shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(shown(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
