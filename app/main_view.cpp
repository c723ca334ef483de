/*
 * Runs the view's commands with the handlers registered at construction, and decides their enable
 * and check states from the command table and the session. Each run builds a fresh CommandContext
 * holding the session, the view as parent and a callback for status-pane text. It then emits
 * commandDone so the frame refreshes every command. Frame commands are refused in both methods,
 * leaving them to the frame.
 */
#include "app/main_view.h"

#include "app/features.h"
#include "app/status_panes.h"
#include "common/program_title.h"
#include "session/command_id.h"
#include "session/command_table.h"
#include "ui/message_boxes.h"

#include <QMainWindow>

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

namespace {

// The frame handles these itself.
bool isFrameCommand(int id) {
    // Must name the same commands that CMainFrame::commandState and frameCommand handle, or a
    // command would get no state or no action.
    return id == command::About || id == command::Exit || id == command::ViewToolBar ||
           id == command::ViewStatusBar;
}

} // namespace

MainView::MainView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mainView"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8(common::kProgramTitle));
    registerFeatureCommands(handlers_);
    // The handler reads the member helpViewer_ at each run, so a viewer given later by
    // setHelpViewer is used from then on.
    handlers_.add(command::HelpTopics, [this](CommandContext&) { helpViewer_.show(); });
}

MainView::~MainView() {
    // Closing here releases an open reader when the window goes away.
    session_.close();
}

std::optional<CommandState> MainView::commandState(int id) const {
    const CommandInfo* info = findCommand(id);
    if (!info || isFrameCommand(id)) return std::nullopt;
    CommandState state;
    switch (info->availability) {
    case Availability::Always:
        state.enabled = true;
        break;
    case Availability::PortOpen:
        state.enabled = session_.isOpen();
        break;
    case Availability::PortClosed:
        state.enabled = !session_.isOpen();
        break;
    }
    // Checked only when the command's checkedFor equals the session's current card type.
    state.checked = info->checkedFor == session_.cardType;
    return state;
}

bool MainView::onCommand(int id) {
    if (!findCommand(id) || isFrameCommand(id)) return false;
    const CommandHandler* handler = handlers_.find(id);
    // A table command with no registered handler returns false, so the frame's fallback does
    // nothing for it.
    if (!handler) return false;
    CommandContext context{session_, this,
                           [this](int pane, const QString& text) { setPaneText(pane, text); }};
    (*handler)(context);
    emit commandDone();
    return true;
}

void MainView::setPaneText(int pane, const QString& text) {
    // The status bar is looked up each time: it belongs to the frame, not to the view.
    auto* frame = qobject_cast<QMainWindow*>(window());
    // Only a direct child of the window counts, and without one the text is dropped.
    auto* panes = frame ? frame->findChild<StatusPanes*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (panes) panes->setPaneText(pane, text);
}

} // namespace app
