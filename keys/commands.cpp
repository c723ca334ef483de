#include "keys/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "keys/load_key_dialog.h"
#include "keys/load_key_s70_dialog.h"

namespace keys {

void registerCommands(app::CommandHandlers& handlers) {
    // The S70 has its own dialog; the choice is made each time.
    handlers.add(app::command::LoadDeviceKey, [](app::CommandContext& context) {
        if (context.session.cardType == common::CardType::MifareS70)
            app::runSessionDialog<LoadKeyS70Dialog>(context);
        else
            app::runSessionDialog<LoadKeyDialog>(context);
    });
}

} // namespace keys
