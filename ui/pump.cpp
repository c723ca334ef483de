/*
 * Runs one pass of Qt's event loop without blocking.
 */
#include "ui/pump.h"

#include <QCoreApplication>

namespace ui {

void pumpOneMessage() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace ui
