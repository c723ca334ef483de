#include "cards/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "cards/fm11rf32_dialog.h"
#include "cards/ultralight_dialog.h"

namespace cards {

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::UltralightCard, app::runDialog<UltralightDialog>);
    handlers.add(app::command::Fm11rf32Card, app::runDialog<Fm11rf32Dialog>);
}

} // namespace cards
