// The test engines' commands.
#pragma once

#include "session/command_handlers.h"

namespace engines {

void registerCommands(session::CommandHandlers& handlers);

} // namespace engines
