#include "testing/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "testing/auto_test_dialog.h"
#include "testing/clear_card_dialog.h"
#include "testing/intensify_test_dialog.h"

namespace engines {

namespace {

template <class D> void run(app::CommandContext& context) {
    app::runSessionDialog<D>(context);
}

} // namespace

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::AutomaticTest, run<AutoTestDialog>);
    handlers.add(app::command::ClearingTool, run<ClearCardDialog>);
    handlers.add(app::command::IntensifyTest, run<IntensifyTestDialog>);
}

} // namespace engines
