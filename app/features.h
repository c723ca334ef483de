// Every feature's commands, registered in one place: a new feature folder
// adds its registerCommands call here.
#pragma once

#include "session/command_handlers.h"

namespace app {

void registerFeatureCommands(session::CommandHandlers& handlers);

} // namespace app
