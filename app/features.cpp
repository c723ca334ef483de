#include "app/features.h"

#include "app/shell_commands.h"

namespace app {

void registerFeatureCommands(CommandHandlers& handlers) {
    registerShellCommands(handlers);
}

} // namespace app
