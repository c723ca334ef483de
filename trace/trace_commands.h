// The protocol trace's command.
#pragma once

#include "session/command_handlers.h"

namespace trace {

void registerCommands(session::CommandHandlers& handlers);

} // namespace trace
