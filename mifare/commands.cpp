#include "mifare/commands.h"

#include "app/command_id.h"
#include "app/pane.h"
#include "app/session_dialog.h"
#include "mifare/authentication_dialog.h"
#include "mifare/block_read_write_dialog.h"
#include "mifare/value_operation_dialog.h"
#include "mifare/whole_card_dialog.h"

namespace mifare {

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::Authentication, [](app::CommandContext& context) {
        std::uint32_t serial = 0;
        const bool ok = app::runSessionDialog<AuthenticationDialog>(
            context, [&serial](const AuthenticationDialog& dialog) { serial = dialog.serial(); });
        // The label turns to capitals with the number: "CARD SN:A1B2C3".
        if (ok)
            context.setPaneText(app::pane::CardSerial,
                                (QStringLiteral("Card SN:") + QString::number(serial, 16)).toUpper());
    });
    handlers.add(app::command::ReadAndWrite, app::runDialog<BlockReadWriteDialog>);
    handlers.add(app::command::ValueOperation, app::runDialog<ValueOperationDialog>);
    handlers.add(app::command::M1ReadAndWrite, app::runDialog<WholeCardDialog>);
}

} // namespace mifare
