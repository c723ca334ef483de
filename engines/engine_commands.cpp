#include "engines/engine_commands.h"

#include "engines/auto_test_dialog.h"
#include "engines/clear_card_dialog.h"
#include "engines/intensify_test_dialog.h"
#include "session/command_id.h"
#include "session/session_dialog.h"

namespace engines {

void registerCommands(session::CommandHandlers& handlers) {
    handlers.add(session::command::AutomaticTest, session::runDialog<AutoTestDialog>);
    handlers.add(session::command::ClearingTool, session::runDialog<ClearCardDialog>);
    handlers.add(session::command::IntensifyTest, session::runDialog<IntensifyTestDialog>);
}

} // namespace engines
