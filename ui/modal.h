// Running a dialog modally. Every dialog of the program runs through here, so
// tests can take the operator's place (see prompter.h).
#pragma once

class QDialog;

namespace ui {

// Prepares a CDialog (initDialog) and runs the dialog through the current
// prompter; returns QDialog::Accepted or QDialog::Rejected.
int execModal(QDialog& dialog);

} // namespace ui
