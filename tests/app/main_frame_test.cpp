/*
 * Tests the main window the fixture builds: its title, status panes and placement, its toolbar and
 * menu contents, shortcuts, bar toggles, the exit question, closing the reader handle, and the
 * About box. Most tests drive the frame through runCommand, then check what the scripted prompter
 * recorded and what the emulator logged. Tests that depend on activation, painting or visibility
 * show the frame first.
 */
#include "app/about_dialog.h"
#include "app/application.h"
#include "app/status_panes.h"
#include "app_fixture.h"
#include "session/command_id.h"
#include "session/command_table.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolBar>

namespace {

namespace c = session::command;
using ui::Answer;

// Flattens a menu depth first. It descends into submenus and skips separators, so a submenu's
// items appear in its place while the submenu's own action is left out.
std::vector<QAction*> menuActions(QMenu* menu) {
    std::vector<QAction*> found;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            auto inner = menuActions(a->menu());
            found.insert(found.end(), inner.begin(), inner.end());
        } else if (!a->isSeparator()) {
            found.push_back(a);
        }
    }
    return found;
}

using MainFrame = AppTest;

TEST_F(MainFrame, StartsWithTitlePanesAndPlace) {
    EXPECT_EQ(frame->windowTitle(), "Q5 RF Reader DEMO");
    const QStringList defaults{"Ready",
                               "Please select port,Baud Rate ",
                               "Current Card Type:MIFARE ONE    ",
                               "Card SN:                      ",
                               "Software Version:7.0.0.0",
                               "Reader Version:"};
    // Pane 0 must be at least 200 pixels wide. Each other pane must be wide enough for its default
    // text in the label's font, so no default is clipped.
    for (int i = 0; i < app::StatusPanes::kPaneCount; ++i) {
        EXPECT_EQ(pane(i), defaults[i]);
        const QLabel* label = frame->panes().pane(i);
        const int textWidth = label->fontMetrics().horizontalAdvance(defaults[i]);
        EXPECT_GE(label->minimumWidth(), i == 0 ? 200 : textWidth) << "pane " << i;
    }
    // The usable screen area less the title bar, not maximised.
    const QRect usable = frame->screen()->availableGeometry();
    EXPECT_EQ(frame->pos(), usable.topLeft());
    EXPECT_EQ(frame->width(), usable.width());
    // The expected height is the available height less the style's title-bar height. For example,
    // 1040 available and a 30-pixel title bar give 1010.
    EXPECT_EQ(frame->height(), usable.height() - frame->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->focusProxy(), &frame->view());
}

TEST_F(MainFrame, ToolbarButtonsInOrderWithTooltips) {
    QStringList buttons;
    for (QAction* a : frame->toolBar().actions()) {
        if (a->isSeparator()) {
            buttons << "|";
            continue;
        }
        EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
        // Each entry is the command ID from the action's data plus its tooltip, with a bar for
        // each separator, so the expected list fixes both order and grouping.
        buttons << QString::number(a->data().toInt()) + ":" + a->toolTip();
    }
    EXPECT_EQ(buttons, (QStringList{"|", "32771: Initialization", "32772: Download Key", "32773:设备操作",
                                    "32777: Authentication", "32778: Read and Write", "|", "57664: About"}));
}

TEST_F(MainFrame, HighlightedCommandShowsItsPromptInPaneZero) {
    frame->show();
    // Highlighting an action sends its status prompt to the frame, which puts it in pane 0, and
    // clearMessage brings back Ready.
    frame->action(c::OpenPort)->showStatusText(frame.get());
    EXPECT_EQ(pane(0), "Ready to Initialize Port");
    frame->action(c::DevicePanel)->showStatusText(frame.get());
    EXPECT_EQ(pane(0), "准备设备蜂鸣及显示操作");
    frame->panes().clearMessage();
    EXPECT_EQ(pane(0), "Ready");
}

TEST_F(MainFrame, EveryCommandHasAWayInWithText) {
    std::set<int> reachable;
    for (QAction* top : frame->menuBar()->actions()) {
        EXPECT_FALSE(top->text().isEmpty());
        // Collects every ID reachable from any menu or from the toolbar; each table command must
        // be in at least one of them.
        for (QAction* a : menuActions(top->menu())) {
            EXPECT_FALSE(a->text().isEmpty());
            reachable.insert(a->data().toInt());
        }
    }
    for (QAction* a : frame->toolBar().actions()) {
        if (!a->isSeparator()) reachable.insert(a->data().toInt());
    }
    for (const session::CommandInfo& info : session::commandTable())
        EXPECT_TRUE(reachable.contains(info.id)) << info.id;
}

TEST_F(MainFrame, MenusHoldTheirCommandsInOrder) {
    std::vector<std::pair<QString, QStringList>> menus;
    for (QAction* top : frame->menuBar()->actions()) {
        QStringList items;
        for (QAction* a : menuActions(top->menu()))
            items << a->text();
        menus.emplace_back(top->text(), items);
    }
    ASSERT_EQ(menus.size(), 7u);
    EXPECT_EQ(menus[0], (std::pair<QString, QStringList>{
                            "Device Management(&F)",
                            {"Open Port(&I)", "Close Port(&C)", "Load Device Key(&L)", "Exit(&X)"}}));
    EXPECT_EQ(menus[1],
              (std::pair<QString, QStringList>{"Set Card Type(&S)",
                                               {"MIFARE ONE(&O)", "MIFARE S70(&S)", "Test Card Type(&T)"}}));
    EXPECT_EQ(menus[2], (std::pair<QString, QStringList>{"Card Operation(&O)",
                                                         {"Authentication(&P)", "Read and Write(&Z)",
                                                          "Automatic Test(&A)", "Intensify Test(&Q)",
                                                          "Value Operation(&V)"}}));
    // The first item of Card Operation is a submenu, which menuActions flattens away, so its title
    // is checked directly on the menu's actions.
    EXPECT_EQ(frame->menuBar()->actions()[2]->menu()->actions()[0]->text(), "MIFARE ONE/S70 Card(&0)");
    EXPECT_EQ(menus[3], (std::pair<QString, QStringList>{"Tool(&T)", {"M1 Card Read and Write"}}));
    EXPECT_EQ(menus[4].first, "More(&M)");
    EXPECT_EQ(menus[5], (std::pair<QString, QStringList>{"View(&V)", {"Tool Bar(&T)", "Status Bar(&S)"}}));
    EXPECT_EQ(menus[6],
              (std::pair<QString, QStringList>{"Help(&H)", {"Reader Version(&V)", "About TAPLAB(&A)..."}}));
    // The device panel is on the toolbar only.
    for (const auto& [title, items] : menus)
        EXPECT_FALSE(items.contains("设备操作")) << title.toStdString();
}

TEST_F(MainFrame, CommandsWithoutMenuOfTheirOwnHaveShortcuts) {
    const int ids[] = {c::SetMifareLight, c::CpuCard,        c::UserData,      c::Rs485,
                       c::Shc1102Card,    c::SetMifarePro,   c::SetShc1102,    c::DesCard,
                       c::SetMifareDes,   c::UltralightCard, c::SetUltralight, c::HelpTopics,
                       c::SetFm11rf32,    c::ClearingTool,   c::Fm11rf32Card,  c::SetFm11rf005,
                       c::Fm11rf005Card,  c::RfTypeA,        c::RfTypeB,       c::Rf15693,
                       c::DevicePanel};
    std::set<QString> shortcuts;
    for (int id : ids) {
        const QKeySequence key = frame->action(id)->shortcut();
        EXPECT_FALSE(key.isEmpty()) << id;
        // insert returns false for a key sequence already seen, which flags a shortcut shared by
        // two commands.
        EXPECT_TRUE(shortcuts.insert(key.toString()).second) << "shortcut used twice: " << id;
    }
}

TEST_F(MainFrame, ShortcutRunsItsCommand) {
    frame->show();
    QApplication::setActiveWindow(frame.get());
    // Key clicks go to the active window, so the test waits for activation before pressing the
    // shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session().cardType, session::CardType::Ultralight);
    EXPECT_EQ(pane(2), "Current Card Type:MF ULTRA LIGHT");
    // A command that needs a port does not run without one.
    QTest::keyClick(frame.get(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(vqemu::callLog().empty());
}

TEST_F(MainFrame, ViewTogglesHideAndShowBars) {
    frame->show();
    for (int id : {int(c::ViewToolBar), int(c::ViewStatusBar)}) {
        // Each toggle runs twice: the first run hides the bar and unchecks its action, and the
        // second restores both.
        QWidget* bar = id == c::ViewToolBar ? static_cast<QWidget*>(&frame->toolBar()) : &frame->panes();
        EXPECT_TRUE(frame->action(id)->isChecked());
        frame->runCommand(id);
        EXPECT_TRUE(bar->isHidden());
        EXPECT_FALSE(frame->action(id)->isChecked());
        frame->runCommand(id);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(frame->action(id)->isChecked());
    }
}

TEST_F(MainFrame, CaptionIsPutBackOnPaint) {
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->setWindowTitle("something else");
    // The window must be exposed first so that repaint really paints, and the paint path sets the
    // title back.
    frame->repaint();
    EXPECT_EQ(frame->windowTitle(), "Q5 RF Reader DEMO");
}

TEST_F(MainFrame, ExitQuestionCancelKeepsProgramAndReader) {
    openUsb();
    frame->show();
    const ui::Message question{ui::BoxKind::Window, "Warning", ui::Icon::Exclamation,
                               "Whether or not to exit the DEMO?", ui::Buttons::OkCancel};
    prompter.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(frame->close()); // the close box
    prompter.queueAnswer(Answer::Cancel);
    frame->runCommand(c::Exit);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{question, question}));
    EXPECT_TRUE(session().isOpen());
    EXPECT_TRUE(calls("vq_exit").empty());
}

TEST_F(MainFrame, ExitQuestionOkClosesTheReaderOnce) {
    for (bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "Exit(&X)" : "close box");
        // Each round resets the emulator and builds a new frame, since the previous round
        // destroyed its frame.
        vqemu::reset();
        frame = std::make_unique<app::CMainFrame>();
        openUsb();
        const std::int32_t handle = session().readerHandle();
        frame->show();
        prompter.queueAnswer(Answer::Ok);
        if (fromMenu)
            frame->runCommand(c::Exit);
        else
            frame->close();
        EXPECT_FALSE(frame->isVisible());
        // Destroying the already closed frame must not close the handle again. There must be
        // exactly one vq_exit, with the handle opened earlier and a success result.
        frame.reset();
        const auto exits = calls("vq_exit");
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].args, std::vector<std::string>{std::to_string(handle)});
        EXPECT_EQ(exits[0].result, VQ_OK);
    }
}

TEST_F(MainFrame, ClosedPortIsNotClosedAgainAtTheEnd) {
    openUsb();
    frame->runCommand(c::ClosePort);
    frame.reset();
    // The explicit Close Port accounts for the one vq_exit, and destroying the frame adds none.
    EXPECT_EQ(calls("vq_exit").size(), 1u);
}

TEST(AboutBox, ShowsNameVersionAndNotice) {
    ui::ScriptedPrompter prompter;
    app::Application application;
    // The About box is reached through the application's main frame, so initInstance must succeed
    // before the command runs.
    ASSERT_TRUE(application.initInstance());
    prompter.queueModal<app::AboutDialog>([](app::AboutDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Q5 RF Reader DEMO");
        EXPECT_EQ(d.versionLine.text(), "Q5 RF Reader DEMO,Version:V9.0.0.1");
        EXPECT_FALSE(d.noticeLine.text().isEmpty());
        EXPECT_EQ(d.thirdLine.text(), "");
        EXPECT_FALSE(d.iconLabel.pixmap().isNull());
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.okButton.click();
    });
    EXPECT_TRUE(application.mainFrame()->runCommand(c::About));
    // Exactly one modal was shown, and the queued handler was used up.
    EXPECT_EQ(prompter.modalTitles(), QStringList{"Q5 RF Reader DEMO"});
    EXPECT_EQ(prompter.unused(), 0u);
    // The pane keeps the program's own version while the box shows the demo's.
    EXPECT_EQ(application.mainFrame()->panes().paneText(4), "Software Version:7.0.0.0");
}

} // namespace
