// The shell's own commands: the port, the card type and its detection, the
// reader's RF mode and its version.
#pragma once

#include "session/command_handlers.h"

namespace app {

void registerShellCommands(session::CommandHandlers& handlers);

} // namespace app
