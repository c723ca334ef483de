// Radio buttons and check boxes that act on the operator's choice however it
// is made: a mouse click, the keyboard (space, arrows) or a screen reader's
// Toggle action, which changes the state without a click. A state the program
// sets goes through setCheckedQuietly() and starts nothing.
#pragma once

#include <functional>

class QAbstractButton;

namespace ui {

// act runs when the operator checks the radio, and when the operator clicks
// it while it is already checked (each click counts, as a radio's click
// notification does on the readers' home platform).
void onChosen(QAbstractButton& radio, std::function<void()> act);

// act runs with the new state at every change the operator makes.
void onToggled(QAbstractButton& button, std::function<void(bool checked)> act);

// Sets the state without starting the button's own actions. In a group of
// radios, the one that goes off is told, but onChosen() ignores that.
void setCheckedQuietly(QAbstractButton& button, bool checked);

} // namespace ui
