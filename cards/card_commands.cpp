/*
 * Registers one handler per card command in the session's handler table. Five commands go straight
 * to session::runDialog with their dialog type. The CPU card command builds its dialog by hand, so
 * the slot code travels from the session into the dialog and back after the modal run.
 */
#include "cards/card_commands.h"

#include "cards/cpu_card_dialog.h"
#include "cards/fm11rf005_dialog.h"
#include "cards/fm11rf32_dialog.h"
#include "cards/mifare_des_dialog.h"
#include "cards/shc1102_dialog.h"
#include "cards/ultralight_dialog.h"
#include "session/command_id.h"
#include "session/session_dialog.h"
#include "ui/modal.h"

namespace cards {

void registerCommands(session::CommandHandlers& handlers) {
    // The CPU card dialog closes as cancelled; the slot it selected is kept all the same.
    handlers.add(session::command::CpuCard, [](session::CommandContext& context) {
        CpuCardDialog dialog(context.window);
        // takeFrom keeps a pointer to the session's reader and copies cpuSlotCode.
        dialog.takeFrom(std::as_const(context.session));
        ui::execModal(dialog);
        dialog.giveBack(context.session);
    });
    handlers.add(session::command::DesCard, session::runDialog<MifareDesDialog>);
    handlers.add(session::command::Shc1102Card, session::runDialog<Shc1102Dialog>);
    handlers.add(session::command::Fm11rf005Card, session::runDialog<Fm11rf005Dialog>);
    handlers.add(session::command::UltralightCard, session::runDialog<UltralightDialog>);
    handlers.add(session::command::Fm11rf32Card, session::runDialog<Fm11rf32Dialog>);
}

} // namespace cards
