// The key management's commands.
#pragma once

#include "app/command_handlers.h"

namespace keys {

void registerCommands(app::CommandHandlers& handlers);

} // namespace keys
