// Running a feature's dialog with the session: the dialog takes the session
// values it needs in one place (takeFrom) and gives back what it changed in
// another (giveBack), which runs only when it ends with OK.
#pragma once

#include "app/command_handlers.h"
#include "ui/modal.h"

#include <QDialog>

#include <concepts>
#include <utility>

namespace app {

template <class D>
concept SessionDialog = std::derived_from<D, QDialog> && requires(D& dialog, ReaderSession& session) {
    dialog.takeFrom(std::as_const(session));
    dialog.giveBack(session);
};

// True when the dialog ended with OK and gave its values back.
template <SessionDialog D> bool runSessionDialog(CommandContext& context) {
    D dialog(context.window);
    dialog.takeFrom(std::as_const(context.session));
    if (ui::execModal(dialog) != QDialog::Accepted) return false;
    dialog.giveBack(context.session);
    return true;
}

} // namespace app
