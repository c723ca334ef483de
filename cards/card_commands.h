// The other card families' commands.
#pragma once

#include "session/command_handlers.h"

namespace cards {

void registerCommands(session::CommandHandlers& handlers);

} // namespace cards
