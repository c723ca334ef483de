#include "app/features.h"

#include "app/shell_commands.h"
#include "cards/commands.h"
#include "device/commands.h"
#include "engines/commands.h"
#include "keys/commands.h"
#include "mifare/commands.h"

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

void registerFeatureCommands(session::CommandHandlers& handlers) {
    registerShellCommands(handlers);
    keys::registerCommands(handlers);
    device::registerCommands(handlers);
    mifare::registerCommands(handlers);
    engines::registerCommands(handlers);
    cards::registerCommands(handlers);
}

} // namespace app
