// The client area of the main window and the one place where commands are
// handled: it owns the session, runs each command's dialog with the session
// values it needs and takes values back when the dialog ends with OK.
#pragma once

#include "app/help_viewer.h"
#include "app/reader_session.h"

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

    const ReaderSession& session() const { return session_; }
    void setHelpViewer(HelpViewer viewer) { helpViewer_ = std::move(viewer); }

signals:
    // A command has run: the session, and with it the command states, may have changed.
    void commandDone();

private:
    void openPort();
    void showReaderVersion();
    void testCardType();
    void chooseCardType(CardType type);
    void setRfMode(int id);
    void showNotAvailable(int id);
    void informationBox(const QString& text);
    // Dropped when the view is not in a window with the status panes.
    void setPaneText(int pane, const QString& text);

    ReaderSession session_;
    HelpViewer helpViewer_;
};

} // namespace app
