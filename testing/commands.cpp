#include "testing/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "testing/auto_test_dialog.h"
#include "testing/clear_card_dialog.h"
#include "testing/intensify_test_dialog.h"

namespace engines {

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::AutomaticTest, app::runDialog<AutoTestDialog>);
    handlers.add(app::command::ClearingTool, app::runDialog<ClearCardDialog>);
    handlers.add(app::command::IntensifyTest, app::runDialog<IntensifyTestDialog>);
}

} // namespace engines
