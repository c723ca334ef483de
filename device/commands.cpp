#include "device/commands.h"

#include "app/command_id.h"
#include "app/session_dialog.h"
#include "device/device_panel_dialog.h"
#include "device/rs485_dialog.h"
#include "device/user_data_dialog.h"

namespace device {

namespace {

template <class D> void run(app::CommandContext& context) {
    app::runSessionDialog<D>(context);
}

} // namespace

void registerCommands(app::CommandHandlers& handlers) {
    handlers.add(app::command::DevicePanel, run<DevicePanelDialog>);
    handlers.add(app::command::UserData, run<UserDataDialog>);
    handlers.add(app::command::Rs485, run<Rs485Dialog>);
}

} // namespace device
