#include "keys/key_commands.h"

#include "keys/load_key_dialog.h"
#include "keys/load_key_s70_dialog.h"
#include "session/command_id.h"
#include "session/session_dialog.h"

namespace keys {

void registerCommands(session::CommandHandlers& handlers) {
    // The S70 has its own dialog; the choice is made each time.
    handlers.add(session::command::LoadDeviceKey, [](session::CommandContext& context) {
        if (context.session.cardType == common::CardType::MifareS70)
            session::runSessionDialog<LoadKeyS70Dialog>(context);
        else
            session::runSessionDialog<LoadKeyDialog>(context);
    });
}

} // namespace keys
