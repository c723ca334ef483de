// Every feature's commands, registered in one place: a new feature folder
// adds its registerCommands call here.
#pragma once

#include "app/command_handlers.h"

namespace app {

void registerFeatureCommands(CommandHandlers& handlers);

} // namespace app
