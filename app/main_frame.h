// The main window: menus, toolbar and status bar around MainView. Every
// command goes to MainView first; the frame handles only what is left (About,
// Exit and the View toggles), and asks before the program ends.
#pragma once

#include "app/main_view.h"

#include <QMainWindow>

#include <map>

class QAction;
class QMenu;
class QToolBar;

namespace app {

class StatusPanes;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // Runs a command as its menu item would: nothing happens, and false is
    // returned, when the command is unknown or disabled.
    bool runCommand(int id);
    // Refreshes the enabled and checked state of every command.
    void updateCommands();
    std::optional<CommandState> commandState(int id) const;

    MainView& view() const { return *view_; }
    StatusPanes& panes() const { return *panes_; }
    QToolBar& toolBar() const { return *toolBar_; }
    QAction* action(int id) const;

signals:
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void placeOnScreen();
    void frameCommand(int id);
    QMenu* addMenu(QMenu* parent, const QString& title, std::initializer_list<int> ids);

    StatusPanes* panes_;
    QToolBar* toolBar_;
    MainView* view_;
    std::map<int, QAction*> actions_;
};

} // namespace app
