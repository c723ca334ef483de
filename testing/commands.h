// The test engines' commands.
#pragma once

#include "app/command_handlers.h"

namespace engines {

void registerCommands(app::CommandHandlers& handlers);

} // namespace engines
