// The other card families' commands.
#pragma once

#include "app/command_handlers.h"

namespace cards {

void registerCommands(app::CommandHandlers& handlers);

} // namespace cards
