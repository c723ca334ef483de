// Running a feature's dialog with the session: the dialog takes the session
// values it needs in one place (takeFrom) and gives back what it changed in
// another (giveBack), which runs only when it ends with OK.
#pragma once

#include "session/command_handlers.h"
#include "ui/modal.h"

#include <QDialog>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace session {

template <class D>
concept SessionDialog = std::derived_from<D, QDialog> && requires(D& dialog, ReaderSession& session) {
    dialog.takeFrom(std::as_const(session));
    dialog.giveBack(session);
};

// True when the dialog ended with OK and gave its values back; afterOk then
// sees the dialog before it goes, for what the command shows besides.
template <SessionDialog D>
bool runSessionDialog(CommandContext& context,
                      const std::type_identity_t<std::function<void(const D&)>>& afterOk = {}) {
    D dialog(context.window);
    dialog.takeFrom(std::as_const(context.session));
    if (ui::execModal(dialog) != QDialog::Accepted) return false;
    dialog.giveBack(context.session);
    if (afterOk) afterOk(dialog);
    return true;
}

// The handler of a command that only runs its dialog.
template <SessionDialog D> void runDialog(CommandContext& context) {
    runSessionDialog<D>(context);
}

} // namespace session
