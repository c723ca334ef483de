#include "cards/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "cards/fm11rf005_dialog.h"
#include "cards/shc1102_dialog.h"

namespace cards {

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::Shc1102Card, app::runDialog<Shc1102Dialog>);
    handlers.add(app::command::Fm11rf005Card, app::runDialog<Fm11rf005Dialog>);
}

} // namespace cards
