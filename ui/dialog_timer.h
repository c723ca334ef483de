// A dialog's repeating timer. Starting it again only changes the period; it
// stops when killed, when the dialog ends and when it is destroyed, so a tick
// never reaches a dialog that has gone.
#pragma once

#include <QTimer>

#include <functional>

class QDialog;

namespace ui {

class DialogTimer {
public:
    DialogTimer(QDialog& owner, std::function<void()> tick);

    void start(int periodMs);
    void kill();
    bool isActive() const { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace ui
