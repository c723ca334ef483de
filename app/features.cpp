#include "app/features.h"

#include "app/shell_commands.h"
#include "keys/commands.h"

namespace app {

void registerFeatureCommands(CommandHandlers& handlers) {
    registerShellCommands(handlers);
    keys::registerCommands(handlers);
}

} // namespace app
