// The reader device functions' commands.
#pragma once

#include "session/command_handlers.h"

namespace device {

void registerCommands(session::CommandHandlers& handlers);

} // namespace device
