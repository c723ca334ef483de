#include "device/device_commands.h"

#include "device/device_panel_dialog.h"
#include "device/rs485_dialog.h"
#include "device/user_data_dialog.h"
#include "session/command_id.h"
#include "session/session_dialog.h"

namespace device {

void registerCommands(session::CommandHandlers& handlers) {
    handlers.add(session::command::DevicePanel, session::runDialog<DevicePanelDialog>);
    handlers.add(session::command::UserData, session::runDialog<UserDataDialog>);
    handlers.add(session::command::Rs485, session::runDialog<Rs485Dialog>);
}

} // namespace device
