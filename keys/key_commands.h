// The key management's commands.
#pragma once

#include "session/command_handlers.h"

namespace keys {

void registerCommands(session::CommandHandlers& handlers);

} // namespace keys
