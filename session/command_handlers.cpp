#include "session/command_handlers.h"

#include "session/command_table.h"

namespace session {

bool CommandHandlers::add(int id, CommandHandler handler) {
    if (!findCommand(id) || !handler) return false;
    return handlers_.try_emplace(id, std::move(handler)).second;
}

const CommandHandler* CommandHandlers::find(int id) const {
    const auto it = handlers_.find(id);
    return it == handlers_.end() ? nullptr : &it->second;
}

} // namespace session
