#include "trace/trace_commands.h"

#include "session/command_id.h"
#include "trace/trace_window.h"

#include <QPointer>

namespace trace {

void registerCommands(session::CommandHandlers& handlers) {
    // One window: the command brings it forward once it is open. It lives
    // beside the main window, so dialogs and tests go on while it shows.
    handlers.add(session::command::ProtocolTrace, [](session::CommandContext& context) {
        static QPointer<TraceWindow> window;
        if (!window) window = new TraceWindow(context.window);
        window->show();
        window->raise();
        window->activateWindow();
    });
}

} // namespace trace
