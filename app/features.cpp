/*
 * Fills one handler table with the commands of the shell and of each feature folder, in a fixed
 * order: shell, keys, device, mifare, engines, cards, trace.
 */
#include "app/features.h"

#include "app/shell_commands.h"
#include "cards/card_commands.h"
#include "device/device_commands.h"
#include "engines/engine_commands.h"
#include "keys/key_commands.h"
#include "mifare/mifare_commands.h"
#include "trace/trace_commands.h"

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

// MainView calls this once from its constructor and then adds HelpTopics itself, after every
// feature has registered.
void registerFeatureCommands(session::CommandHandlers& handlers) {
    registerShellCommands(handlers);
    keys::registerCommands(handlers);
    device::registerCommands(handlers);
    mifare::registerCommands(handlers);
    engines::registerCommands(handlers);
    cards::registerCommands(handlers);
    trace::registerCommands(handlers);
}

} // namespace app
