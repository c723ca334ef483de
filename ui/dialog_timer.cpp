#include "ui/dialog_timer.h"

#include <QDialog>

namespace ui {

DialogTimer::DialogTimer(QDialog& owner, std::function<void()> tick) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    QObject::connect(&owner, &QDialog::finished, &timer_, [this] { kill(); });
}

void DialogTimer::start(int periodMs) {
    timer_.start(periodMs);
}

void DialogTimer::kill() {
    timer_.stop();
}

} // namespace ui
