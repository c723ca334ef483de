#include "cards/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"

namespace cards {

void registerCommands(app::CommandHandlers& handlers) {
    (void)handlers;
}

} // namespace cards
