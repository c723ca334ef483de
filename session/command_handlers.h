// Who handles each command of the main window. Each feature registers the
// handlers of its own commands (registerCommands in its folder); MainView
// finds the handler of a command here and runs it with the session.
#pragma once

#include "session/reader_session.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace session {

// What a handler works with: the session, the window its dialogs belong to,
// and the status-bar panes (pane.h).
struct CommandContext {
    ReaderSession& session;
    QWidget* window;
    std::function<void(int pane, const QString& text)> setPaneText;
};

using CommandHandler = std::function<void(CommandContext&)>;

class CommandHandlers {
public:
    // One handler per command: a second one for the same command is a
    // mistake in the registration and is refused (false).
    bool add(int id, CommandHandler handler);
    const CommandHandler* find(int id) const;

private:
    std::map<int, CommandHandler> handlers_;
};

} // namespace session
