// Every control can be reached with Tab and has a name a screen reader can
// speak. Dialogs call nameControls() once their form is built; tests call
// accessibilityGaps() to find the controls that still miss either.
#pragma once

#include <QStringList>

class QWidget;

namespace ui {

// Names each control without an accessible name after its buddy label, without
// the '&' of the mnemonic ("&Sector:" names its edit "Sector:").
void nameControls(QWidget& form);

// One line per control of the form (shown or not) that has no accessible name
// or cannot take the focus from the keyboard, e.g. "QLineEdit keyEdit: no name",
// and per label whose name hides the text it shows, e.g. "QLabel serialText:
// value not readable" (call it once the values are shown).
QStringList accessibilityGaps(const QWidget& form);

} // namespace ui
