/*
 * Sets the wait cursor on construction. active_ makes sure the cursor is restored only once,
 * whether restore() runs early or only the destructor does.
 */
#include "ui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    restore();
}

void WaitCursor::restore() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
}

} // namespace ui
