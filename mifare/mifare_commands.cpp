#include "mifare/mifare_commands.h"

#include "mifare/authentication_dialog.h"
#include "mifare/block_read_write_dialog.h"
#include "mifare/value_operation_dialog.h"
#include "mifare/whole_card_dialog.h"
#include "session/command_id.h"
#include "session/pane.h"
#include "session/session_dialog.h"

namespace mifare {

void registerCommands(session::CommandHandlers& handlers) {
    handlers.add(session::command::Authentication, [](session::CommandContext& context) {
        std::uint32_t serial = 0;
        const bool ok = session::runSessionDialog<AuthenticationDialog>(
            context, [&serial](const AuthenticationDialog& dialog) { serial = dialog.serial(); });
        // The label turns to capitals with the number: "CARD SN:A1B2C3".
        if (ok)
            context.setPaneText(session::pane::CardSerial,
                                (QStringLiteral("Card SN:") + QString::number(serial, 16)).toUpper());
    });
    handlers.add(session::command::ReadAndWrite, session::runDialog<BlockReadWriteDialog>);
    handlers.add(session::command::ValueOperation, session::runDialog<ValueOperationDialog>);
    handlers.add(session::command::M1ReadAndWrite, session::runDialog<WholeCardDialog>);
}

} // namespace mifare
