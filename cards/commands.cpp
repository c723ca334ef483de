/*
 * Registers one handler per card command in the application's handler table. Five commands use
 * app::runDialog with their dialog type. The CPU card command is written out so that the slot code
 * is read from the session before the modal run and written back after it.
 */
#include "cards/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "cards/cpu_card_dialog.h"
#include "cards/fm11rf005_dialog.h"
#include "cards/fm11rf32_dialog.h"
#include "cards/mifare_des_dialog.h"
#include "cards/shc1102_dialog.h"
#include "cards/ultralight_dialog.h"
#include "ui/modal.h"

namespace cards {

void registerCommands(app::CommandHandlers& handlers) {
    // The CPU card dialog closes as cancelled; the slot it selected is kept all the same.
    handlers.add(app::command::CpuCard, [](app::CommandContext& context) {
        CpuCardDialog dialog(context.window);
        // Only reads the session: the reader's address and the slot code.
        dialog.takeFrom(std::as_const(context.session));
        ui::execModal(dialog);
        dialog.giveBack(context.session);
    });
    handlers.add(app::command::DesCard, app::runDialog<MifareDesDialog>);
    handlers.add(app::command::Shc1102Card, app::runDialog<Shc1102Dialog>);
    handlers.add(app::command::Fm11rf005Card, app::runDialog<Fm11rf005Dialog>);
    handlers.add(app::command::UltralightCard, app::runDialog<UltralightDialog>);
    handlers.add(app::command::Fm11rf32Card, app::runDialog<Fm11rf32Dialog>);
}

} // namespace cards
