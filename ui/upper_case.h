// Edits whose letters become upper case as they are typed or pasted. Text set
// by the program is left as it is. Works together with QLineEdit's maxLength.
#pragma once

class QLineEdit;

namespace ui {

void makeUpperCase(QLineEdit& edit);

} // namespace ui
