#include "ui/toggle_actions.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include <memory>
#include <utility>

namespace ui {

void onChosen(QAbstractButton& radio, std::function<void()> act) {
    // A click is pressed, then toggled when the state changes, then clicked.
    // The state change acts at once, since a screen reader's Toggle brings no
    // click after it; the click acts only when it changed nothing.
    auto actedOnToggle = std::make_shared<bool>(false);
    QObject::connect(&radio, &QAbstractButton::pressed, &radio, [actedOnToggle] { *actedOnToggle = false; });
    QObject::connect(&radio, &QAbstractButton::toggled, &radio, [actedOnToggle, act](bool checked) {
        if (!checked) return;
        *actedOnToggle = true;
        act();
    });
    QObject::connect(&radio, &QAbstractButton::clicked, &radio, [&radio, actedOnToggle, act] {
        if (std::exchange(*actedOnToggle, false)) return;
        if (radio.isChecked()) act();
    });
}

void onToggled(QAbstractButton& button, std::function<void(bool checked)> act) {
    QObject::connect(&button, &QAbstractButton::toggled, &button, std::move(act));
}

void setCheckedQuietly(QAbstractButton& button, bool checked) {
    const QSignalBlocker quiet(button);
    button.setChecked(checked);
}

} // namespace ui
