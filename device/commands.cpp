#include "device/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "device/device_panel_dialog.h"
#include "device/rs485_dialog.h"
#include "device/user_data_dialog.h"

namespace device {

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::DevicePanel, app::runDialog<DevicePanelDialog>);
    handlers.add(app::command::UserData, app::runDialog<UserDataDialog>);
    handlers.add(app::command::Rs485, app::runDialog<Rs485Dialog>);
}

} // namespace device
