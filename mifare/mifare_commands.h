// The MIFARE One operations' commands.
#pragma once

#include "session/command_handlers.h"

namespace mifare {

void registerCommands(session::CommandHandlers& handlers);

} // namespace mifare
