/*
 * Builds the main window from the command table as one QAction per command, keyed by id and shared
 * by the menus, the toolbar and the window's shortcuts. Every trigger goes through runCommand,
 * which checks commandState, offers the command to MainView and falls back to frameCommand, then
 * refreshes all states. States are also refreshed after each view command through commandDone and
 * before any menu opens. Closing, by Exit or the window's own button, asks for confirmation.
 */
#include "app/main_frame.h"

#include "app/resources.h"
#include "app/status_panes.h"
#include "common/program_title.h"
#include "session/command_id.h"
#include "session/command_table.h"
#include "ui/message_boxes.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

namespace {

// An id of 0 in the menu and toolbar lists places a separator instead of an action.
constexpr int kSeparator = 0;

struct ToolButton {
    int id;
    const char* icon;
};

// The toolbar in order, beginning with a separator; each icon is set on the shared action.
constexpr std::array<ToolButton, 8> kToolButtons{{
    {kSeparator, nullptr},
    {command::OpenPort, ":/icons/open_port.png"},
    {command::LoadDeviceKey, ":/icons/load_key.png"},
    {command::DevicePanel, ":/icons/device_panel.png"},
    {command::Authentication, ":/icons/authentication.png"},
    {command::ReadAndWrite, ":/icons/read_write.png"},
    {kSeparator, nullptr},
    {command::About, ":/icons/about.png"},
}};

} // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), panes_(new StatusPanes(this)), toolBar_(new QToolBar(tr("Tool Bar"), this)),
      view_(new MainView(this)) {
    loadResources();
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QString::fromUtf8(common::kProgramTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/taplab.png")));
    setCentralWidget(view_);
    setStatusBar(panes_);
    // Actions must exist before menus and toolbar are built, because both look them up by id
    // through action(), which gives nullptr for an id without one.
    createActions();
    createMenus();
    createToolBar();
    connect(view_, &MainView::commandDone, this, &CMainFrame::updateCommands);
    // The initial enable and check states are set before the window is first shown.
    updateCommands();
    setFocusProxy(view_);
    view_->setFocus();
    placeOnScreen();
}

void CMainFrame::createActions() {
    for (const CommandInfo& info : commandTable()) {
        auto* action = new QAction(menuText(info), this);
        action->setData(info.id);
        action->setStatusTip(statusPrompt(info));
        if (const QString tip = toolTipPrompt(info); !tip.isEmpty()) action->setToolTip(tip);
        if (info.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        // Checkable when the command has a checkedFor card type, or is one of the two View toggles
        // whose check follows visibility.
        action->setCheckable(info.checkedFor || info.id == command::ViewToolBar ||
                             info.id == command::ViewStatusBar);
        // The lambda captures only the id, so each trigger passes the enabled check in runCommand,
        // however the action was fired.
        connect(action, &QAction::triggered, this, [this, id = info.id] { runCommand(id); });
        // Shortcuts work wherever the focus is in the window.
        addAction(action);
        // emplace keeps the first action for an id, should the table list one twice.
        actions_.emplace(info.id, action);
    }
}

QMenu* CMainFrame::addMenu(QMenu* parent, const QString& title, std::initializer_list<int> ids) {
    // A null parent makes a top-level menu in the menu bar; otherwise a submenu.
    QMenu* menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    for (int id : ids) {
        if (id == kSeparator)
            menu->addSeparator();
        else
            menu->addAction(action(id));
    }
    // Enabled and checked states are decided afresh before any menu opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
    return menu;
}

void CMainFrame::createMenus() {
    using namespace command;
    addMenu(nullptr, tr("Device Management(&F)"), {OpenPort, ClosePort, LoadDeviceKey, kSeparator, Exit});
    addMenu(nullptr, tr("Set Card Type(&S)"), {SetMifareOne, SetMifareS70, kSeparator, TestCardType});
    // Created empty and then given its card submenu below.
    QMenu* cards = addMenu(nullptr, tr("Card Operation(&O)"), {});
    addMenu(cards, tr("MIFARE ONE/S70 Card(&0)"),
            {Authentication, ReadAndWrite, AutomaticTest, IntensifyTest, ValueOperation});
    addMenu(nullptr, tr("Tool(&T)"), {M1ReadAndWrite});
    // The commands that have no place in the menus above.
    QMenu* more = addMenu(nullptr, tr("More(&M)"), {});
    addMenu(
        more, tr("Card Type(&Y)"),
        {SetMifareLight, SetMifarePro, SetShc1102, SetMifareDes, SetUltralight, SetFm11rf32, SetFm11rf005});
    addMenu(more, tr("Card Families(&C)"),
            {CpuCard, Shc1102Card, DesCard, UltralightCard, Fm11rf32Card, Fm11rf005Card});
    addMenu(more, tr("Reader(&R)"), {UserData, Rs485, ClearingTool});
    addMenu(more, tr("RF Mode(&F)"), {RfTypeA, RfTypeB, Rf15693});
    more->addAction(action(ProtocolTrace));
    more->addAction(action(HelpTopics));
    addMenu(nullptr, tr("View(&V)"), {ViewToolBar, ViewStatusBar});
    addMenu(nullptr, tr("Help(&H)"), {ReaderVersion, kSeparator, About});
}

void CMainFrame::createToolBar() {
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    for (const ToolButton& button : kToolButtons) {
        if (button.id == kSeparator) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = action(button.id);
        // The icon goes on the shared action, so the menu entry for the command shows it as well.
        a->setIcon(QIcon(QString::fromLatin1(button.icon)));
        toolBar_->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

// Fills the screen's usable area less one title-bar height; e.g. a 1920×1040 usable area with a
// 30-pixel title bar gives a 1920×1010 window at the area's top-left.
void CMainFrame::placeOnScreen() {
    // The usable screen less the title bar, without maximising.
    const QRect usable = screen()->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    move(usable.topLeft());
    resize(usable.width(), usable.height() - titleBar);
}

QAction* CMainFrame::action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// The view answers first. About and Exit are always enabled and never checked, and the View
// toggles are checked while their bar is visible. Nothing, meaning disabled, is returned for any
// other id.
std::optional<CommandState> CMainFrame::commandState(int id) const {
    if (auto state = view_->commandState(id)) return state;
    switch (id) {
    case command::About:
    case command::Exit:
        return CommandState{true, false};
    case command::ViewToolBar:
        return CommandState{true, !toolBar_->isHidden()};
    case command::ViewStatusBar:
        return CommandState{true, !panes_->isHidden()};
    default:
        return std::nullopt;
    }
}

void CMainFrame::updateCommands() {
    for (const auto& [id, action] : actions_) {
        const auto state = commandState(id);
        // A command without a state is shown disabled and unchecked.
        action->setEnabled(state && state->enabled);
        if (action->isCheckable()) action->setChecked(state && state->checked);
    }
}

bool CMainFrame::runCommand(int id) {
    // Checked again here because a shortcut can fire between refreshes, when the action's enabled
    // flag may be stale.
    const auto state = commandState(id);
    if (!state || !state->enabled) return false;
    // The view returns false for frame commands and for ids without a handler; frameCommand
    // ignores the latter.
    if (!view_->onCommand(id)) frameCommand(id);
    // Refreshes after frame commands too; view commands also refresh through commandDone.
    updateCommands();
    return true;
}

void CMainFrame::frameCommand(int id) {
    switch (id) {
    case command::About:
        emit aboutRequested();
        break;
    case command::Exit:
        // close() goes through closeEvent, so Exit asks the same question as the title-bar button.
        close();
        break;
    case command::ViewToolBar:
        toolBar_->setHidden(!toolBar_->isHidden());
        break;
    case command::ViewStatusBar:
        panes_->setHidden(!panes_->isHidden());
        break;
    default:
        break;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    const auto answer =
        ui::windowMessageBox(this, tr("Whether or not to exit the DEMO?"), QStringLiteral("Warning"),
                             ui::Buttons::OkCancel, ui::Icon::Exclamation);
    // Only Ok lets the window close; any other answer keeps it open.
    if (answer == ui::Answer::Ok)
        event->accept();
    else
        event->ignore();
}

void CMainFrame::paintEvent(QPaintEvent* event) {
    // The title is set again on every paint, so any title set elsewhere lasts only until the next
    // repaint.
    setWindowTitle(QString::fromUtf8(common::kProgramTitle));
    QMainWindow::paintEvent(event);
}

} // namespace app
