// The reader device functions' commands.
#pragma once

#include "app/command_handlers.h"

namespace device {

void registerCommands(app::CommandHandlers& handlers);

} // namespace device
