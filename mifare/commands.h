// The MIFARE One operations' commands.
#pragma once

#include "app/command_handlers.h"

namespace mifare {

void registerCommands(app::CommandHandlers& handlers);

} // namespace mifare
