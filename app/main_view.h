// The client area of the main window. It owns the session and runs each
// command with the handler its feature registered (features.h); the enable
// and check rules come from the command table.
#pragma once

#include "app/help_viewer.h"
#include "session/command_handlers.h"
#include "session/reader_session.h"

#include <QFrame>

#include <optional>

namespace app {

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

class MainView : public QFrame {
    Q_OBJECT

public:
    explicit MainView(QWidget* parent = nullptr);
    // Closes a reader left open.
    ~MainView() override;

    // Runs one of the view's commands; false for commands it leaves to the frame.
    // The caller checks that the command is enabled.
    bool onCommand(int id);
    // The enable and check rule of one of the view's commands; nothing for others.
    std::optional<CommandState> commandState(int id) const;

    const session::ReaderSession& session() const { return session_; }
    void setHelpViewer(HelpViewer viewer) { helpViewer_ = std::move(viewer); }

signals:
    // A command has run: the session, and with it the command states, may have changed.
    void commandDone();

private:
    // Dropped when the view is not in a window with the status panes.
    void setPaneText(int pane, const QString& text);

    session::ReaderSession session_;
    session::CommandHandlers handlers_;
    HelpViewer helpViewer_;
};

} // namespace app
