/*
 * Calls initDialog() on CDialogs, then lets the current prompter run any dialog modally.
 */
#include "ui/modal.h"

#include "ui/cdialog.h"
#include "ui/prompter.h"

namespace ui {

int execModal(QDialog& dialog) {
    if (auto* prepared = qobject_cast<CDialog*>(&dialog)) prepared->initDialog();
    return Prompter::current().runModal(dialog);
}

} // namespace ui
