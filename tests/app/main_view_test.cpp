/*
 * Tests how the main view's commands respond to the port state and the emulated reader. A rule
 * table says which commands need an open port, a closed port or neither, and each action's enabled
 * state is checked against it before, during and after an open port. Further tests cover choosing
 * and detecting card types, the port and version panes, the reader-version box, RF mode commands,
 * handler registration and the help file. Results are checked through the panes, the prompter's
 * boxes and the emulator's call log.
 */
#include "app/features.h"
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "session/command_id.h"
#include "session/command_table.h"

#include "vqrf32.h"

#include <QAction>
#include <QCoreApplication>

#include <set>

namespace {

namespace c = session::command;
using session::CardType;
using vqemu::CardKind;

using MainView = AppTest;

// Always means enabled whatever the port state; PortOpen and PortClosed require that state.
enum class Rule { Always, PortOpen, PortClosed };

struct CommandRule {
    int id;
    Rule rule;
};

// One rule per command, and only Open Port needs a closed port.
const CommandRule kRules[] = {
    {c::OpenPort, Rule::PortClosed},     {c::ClosePort, Rule::PortOpen},
    {c::LoadDeviceKey, Rule::PortOpen},  {c::Exit, Rule::Always},
    {c::SetMifareOne, Rule::Always},     {c::SetMifareS70, Rule::Always},
    {c::TestCardType, Rule::PortOpen},   {c::SetMifareLight, Rule::Always},
    {c::SetMifarePro, Rule::Always},     {c::SetShc1102, Rule::Always},
    {c::SetMifareDes, Rule::Always},     {c::SetUltralight, Rule::Always},
    {c::SetFm11rf32, Rule::Always},      {c::SetFm11rf005, Rule::Always},
    {c::Authentication, Rule::PortOpen}, {c::ReadAndWrite, Rule::PortOpen},
    {c::AutomaticTest, Rule::PortOpen},  {c::IntensifyTest, Rule::PortOpen},
    {c::ValueOperation, Rule::PortOpen}, {c::M1ReadAndWrite, Rule::PortOpen},
    {c::DevicePanel, Rule::PortOpen},    {c::CpuCard, Rule::PortOpen},
    {c::UserData, Rule::PortOpen},       {c::Rs485, Rule::PortOpen},
    {c::Shc1102Card, Rule::PortOpen},    {c::DesCard, Rule::PortOpen},
    {c::UltralightCard, Rule::PortOpen}, {c::ClearingTool, Rule::PortOpen},
    {c::Fm11rf32Card, Rule::PortOpen},   {c::Fm11rf005Card, Rule::PortOpen},
    {c::RfTypeA, Rule::PortOpen},        {c::RfTypeB, Rule::PortOpen},
    {c::Rf15693, Rule::PortOpen},        {c::ReaderVersion, Rule::PortOpen},
    {c::HelpTopics, Rule::Always},       {c::About, Rule::Always},
    {c::ViewToolBar, Rule::Always},      {c::ViewStatusBar, Rule::Always},
};

void expectEnabled(const app::CMainFrame& frame, bool portOpen) {
    for (const CommandRule& r : kRules) {
        // For example, a PortClosed rule with portOpen false gives false == false, so the action
        // is enabled; with portOpen true it is disabled.
        const bool enabled = r.rule == Rule::Always || (r.rule == Rule::PortOpen) == portOpen;
        EXPECT_EQ(frame.action(r.id)->isEnabled(), enabled)
            << r.id << (portOpen ? " with" : " without") << " a port";
    }
}

TEST_F(MainView, CommandsFollowThePortState) {
    expectEnabled(*frame, false);
    openUsb();
    expectEnabled(*frame, true);
    ASSERT_TRUE(frame->runCommand(c::ClosePort));
    expectEnabled(*frame, false);
}

TEST_F(MainView, DisabledCommandsDoNotRun) {
    // runCommand returns false for a command its port state disables, and for an ID outside the
    // table such as 12345.
    EXPECT_FALSE(frame->runCommand(c::ReaderVersion));
    EXPECT_FALSE(frame->runCommand(c::ClosePort));
    openUsb();
    // A second Open Port would open a second handle over the first.
    EXPECT_FALSE(frame->runCommand(c::OpenPort));
    // Only the first Open Port's dialog is among the titles, so the refused second one showed
    // nothing.
    EXPECT_EQ(prompter.modalTitles(), QStringList{"Initialize Port"});
    EXPECT_FALSE(frame->runCommand(12345));
}

struct ChosenType {
    int id;
    CardType type;
    const char* text;
};

const ChosenType kChosenTypes[] = {
    {c::SetMifareS70, CardType::MifareS70, "Current Card Type:MIFARE1 S70"},
    {c::SetMifareLight, CardType::MifareLight, "Current Card Type:MIFARE LIGHT"},
    {c::SetMifarePro, CardType::MifarePro, "Current Card Type:MIFARE1 PRO"},
    {c::SetShc1102, CardType::Shc1102, "Current Card Type:SHC1102"},
    {c::SetMifareDes, CardType::MifareDes, "Current Card Type:MIFARE1 DES"},
    {c::SetUltralight, CardType::Ultralight, "Current Card Type:MF ULTRA LIGHT"},
    {c::SetFm11rf32, CardType::Fm11rf32, "Current Card Type:FM11RF32"},
    {c::SetFm11rf005, CardType::Fm11rf005, "Current Card Type:FM11RF005"},
    {c::SetMifareOne, CardType::MifareOne, "Current Card Type:MIFARE ONE"},
};

// Lists the card-type commands whose actions are checked, in table order; exactly one is expected
// at any time.
std::vector<int> checkedCommands(const app::CMainFrame& frame) {
    std::vector<int> checked;
    for (const ChosenType& t : kChosenTypes) {
        if (frame.action(t.id)->isChecked()) checked.push_back(t.id);
    }
    return checked;
}

TEST_F(MainView, ChosenCardTypeIsCheckedAndShown) {
    // Mifare One starts out checked. The table ends with it, so the loop leaves the default type
    // chosen.
    EXPECT_EQ(checkedCommands(*frame), std::vector<int>{c::SetMifareOne});
    for (const ChosenType& t : kChosenTypes) {
        SCOPED_TRACE(t.text);
        ASSERT_TRUE(frame->runCommand(t.id));
        EXPECT_EQ(session().cardType, t.type);
        EXPECT_EQ(pane(2), t.text);
        EXPECT_EQ(checkedCommands(*frame), std::vector<int>{t.id});
    }
    EXPECT_TRUE(vqemu::callLog().empty()) << "choosing a card type never reaches the reader";
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MainView, OpenPortWritesPortAndVersionPanes) {
    openUsb();
    EXPECT_GT(session().readerHandle(), 0);
    EXPECT_EQ(session().portIndex, 0); // USB stays the first entry of the list
    // Index 9 of the baud list is the dialog's default of 115200.
    EXPECT_EQ(session().baudIndex, 9);
    EXPECT_EQ(pane(1), "USB ");
    EXPECT_EQ(pane(5), "Reader Version1.0");

    // The next dialog preselects what the session now holds.
    frame->runCommand(c::ClosePort);
    // The handler clicks nothing and only checks the preselected entries; unused then shows that
    // the dialog was actually shown.
    prompter.queueModal<app::PortDialog>([](app::PortDialog& d) {
        EXPECT_EQ(d.portCombo.currentText(), "USB ");
        EXPECT_EQ(d.baudCombo.currentText(), "115200");
    });
    frame->runCommand(c::OpenPort);
    EXPECT_EQ(prompter.unused(), 0u);
}

TEST_F(MainView, VersionFailureAfterOpenKeepsThePane) {
    // failCall makes vq_getver fail with a link error. The port still opens, pane 5 keeps its
    // default and no box appears.
    vqemu::failCall("vq_getver", 1, VQ_ERR_LINK);
    openUsb();
    EXPECT_EQ(pane(1), "USB ");
    EXPECT_EQ(pane(5), "Reader Version:");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MainView, ClosePortKeepsThePanes) {
    openUsb();
    const std::int32_t handle = session().readerHandle();
    vqemu::clearCallLog();
    ASSERT_TRUE(frame->runCommand(c::ClosePort));
    // Closing zeroes the session's handle and calls vq_exit once with the old handle, while panes
    // 1 and 5 keep what the open wrote.
    EXPECT_EQ(session().readerHandle(), 0);
    ASSERT_EQ(calls("vq_exit").size(), 1u);
    EXPECT_EQ(calls("vq_exit")[0].args, std::vector<std::string>{std::to_string(handle)});
    EXPECT_EQ(pane(1), "USB ");
    EXPECT_EQ(pane(5), "Reader Version1.0");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MainView, ReaderVersionBox) {
    openUsb();
    ASSERT_TRUE(frame->runCommand(c::ReaderVersion));
    const ui::Message box{ui::BoxKind::Window, "Q5 RF Reader DEMO", ui::Icon::None,
                          "Reader Version:10 TAPLAB emulated reader", ui::Buttons::Ok};
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{box});

    // After the successful box, a failed version query adds no second box, so the count stays at
    // one.
    vqemu::failCall("vq_getver", 1, VQ_ERR_LINK);
    ASSERT_TRUE(frame->runCommand(c::ReaderVersion));
    EXPECT_EQ(prompter.messages().size(), 1u) << "a failure shows nothing";
}

struct Detection {
    CardKind kind;
    CardType type;
    const char* text;
};

TEST_F(MainView, TestCardTypeDetectsEveryFamily) {
    const Detection cases[] = {
        {CardKind::MifareOne, CardType::MifareOne, "Current Card Type:MIFARE ONE"},
        {CardKind::MifareS70, CardType::MifareS70, "Current Card Type:MIFARE1 S70"},
        {CardKind::Fm11rf32, CardType::Fm11rf32, "Current Card Type:FM11RF32"},
        {CardKind::MifareLight, CardType::MifareLight, "Current Card Type:MIFARE LIGHT"},
        {CardKind::MifarePro, CardType::MifarePro, "Current Card Type:MIFARE1 PRO"},
        {CardKind::MifareDes, CardType::MifareDes, "Current Card Type:MIFARE1 DES"},
        {CardKind::Ultralight, CardType::Ultralight, "Current Card Type:MF Ultra Light"},
        {CardKind::Fm11rf005, CardType::Fm11rf005, "Current Card Type:FM11RF005"},
        {CardKind::Shc1102, CardType::Shc1102, "Current Card Type:SHC1102"},
    };
    openUsb();
    for (const Detection& d : cases) {
        SCOPED_TRACE(d.text);
        // Start from another type, so that the detection shows.
        frame->runCommand(d.type == CardType::Fm11rf005 ? c::SetMifareOne : c::SetFm11rf005);
        vqemu::clearField();
        vqemu::placeCard(d.kind);
        // Clearing the log after placing the card leaves only the detection's own calls.
        vqemu::clearCallLog();
        ASSERT_TRUE(frame->runCommand(c::TestCardType));
        EXPECT_EQ(session().cardType, d.type);
        EXPECT_EQ(pane(2), d.text);
        // The check mark follows detection: the Fm11rf005 action is checked only when Fm11rf005 is
        // detected.
        EXPECT_TRUE(frame->action(c::SetFm11rf005)->isChecked() == (d.type == CardType::Fm11rf005));
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MainView, DetectionCallsInOrder) {
    openUsb();
    struct Case {
        CardKind kind;
        std::vector<std::string> operations;
    };
    const Case cases[] = {
        {CardKind::Fm11rf32, {"vq_request", "vq_anticoll", "vq_select"}},
        {CardKind::MifareS70, {"vq_request"}},
        {CardKind::Shc1102, {"vq_request", "vq_request_shc1102"}},
    };
    for (const Case& k : cases) {
        vqemu::clearField();
        vqemu::placeCard(k.kind);
        vqemu::clearCallLog();
        frame->runCommand(c::TestCardType);
        // Each family stops detection at a different point. Fm11rf32 needs anticollision and
        // select, S70 is known from the request alone, and SHC1102 needs its own request.
        EXPECT_EQ(operations(), k.operations);
        EXPECT_EQ(vqemu::callLog().front().args[1], "0") << "idle cards only";
    }
}

TEST_F(MainView, DetectionFailuresKeepTheEarlierType) {
    openUsb();
    vqemu::clearField();
    vqemu::placeCard(CardKind::MifareS70);
    frame->runCommand(c::TestCardType);
    ASSERT_EQ(pane(2), "Current Card Type:MIFARE1 S70");

    vqemu::clearField();
    frame->runCommand(c::TestCardType); // nothing answers either request

    auto card = vqemu::placeCard(CardKind::MifareOne);
    vqemu::failCall("vq_select", 1, VQ_ERR_LINK);
    frame->runCommand(c::TestCardType);

    vqemu::setTagType(card, 0x0123); // a family the program does not know
    frame->runCommand(c::TestCardType);

    const auto info = [](const char* text) {
        return ui::Message{ui::BoxKind::Window, "Information", ui::Icon::Information, text, ui::Buttons::Ok};
    };
    // Each of the three failing runs adds one information box, in order: empty field, failed
    // select, then unrecognised tag type. None of them changes the type detected first.
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{info("Test Error!"), info("Communication Error!"),
                                        info("UnKnown Card Type!")}));
    EXPECT_EQ(session().cardType, CardType::MifareS70);
    EXPECT_EQ(pane(2), "Current Card Type:MIFARE1 S70");
}

TEST_F(MainView, RfModeCommands) {
    struct Case {
        int id;
        std::string mode;
        const char* done;
        const char* failed;
    };
    const Case cases[] = {
        {c::RfTypeA, "65", "Set as TypeA OK", "Set as TypeA Error!"},
        {c::RfTypeB, "66", "Set as TypeB OK!", "Set as TypeB Error!"},
        {c::Rf15693, "49", "Set as 15693 OK!", "Set as 15693 Error!"},
    };
    openUsb();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.done);
        vqemu::clearCallLog();
        frame->runCommand(k.id);
        ASSERT_EQ(calls("vq_config_card").size(), 1u);
        // The second argument of vq_config_card is the mode the command sends, and the emulator
        // keeps it as its RF mode.
        EXPECT_EQ(calls("vq_config_card")[0].args[1], k.mode);
        EXPECT_EQ(vqemu::readerState().rfMode, std::stoi(k.mode));
        vqemu::failCall("vq_config_card", 1, VQ_ERR_LINK);
        frame->runCommand(k.id);
        // The success box and the failure box are the last two messages of each round, so they are
        // read from the end of the growing list.
        const auto n = prompter.messages().size();
        ASSERT_GE(n, 2u);
        const ui::Message done{ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation, k.done,
                               ui::Buttons::Ok};
        EXPECT_EQ(prompter.messages()[n - 2], done);
        EXPECT_EQ(prompter.messages()[n - 1].text, k.failed);
    }
    // Setting an RF mode leaves the chosen card type at its Mifare One default.
    EXPECT_EQ(session().cardType, CardType::MifareOne);
}

TEST(Features, EveryCommandOfTheViewHasItsHandler) {
    session::CommandHandlers handlers;
    app::registerFeatureCommands(handlers);
    // The frame handles these itself, and the view the help.
    const std::set<int> elsewhere = {c::About, c::Exit, c::ViewToolBar, c::ViewStatusBar, c::HelpTopics};
    // Every table command needs a feature handler unless it is one of the five handled by the
    // frame or the view.
    for (const session::CommandInfo& info : session::commandTable())
        EXPECT_TRUE(elsewhere.count(info.id) || handlers.find(info.id)) << info.id;
}

TEST_F(MainView, HelpOpensTheFileBesideTheProgram) {
    std::vector<QUrl> opened;
    // The injected opener records the URL and returns false, yet the command still reports success
    // and shows no box.
    frame->view().setHelpViewer(app::HelpViewer("/opt/card tools/TAP LAB", [&opened](const QUrl& url) {
        opened.push_back(url);
        return false; // not checked
    }));
    EXPECT_TRUE(frame->runCommand(c::HelpTopics)); // with no port open
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    // The file is the given directory plus /RFhelp.chm, with the spaces kept as they are in the
    // local path.
    EXPECT_EQ(opened[0].toLocalFile(), "/opt/card tools/TAP LAB/RFhelp.chm");
    EXPECT_TRUE(prompter.messages().empty());

    // A default-constructed viewer uses the running program's directory.
    EXPECT_EQ(app::HelpViewer().helpFile().toLocalFile(),
              QCoreApplication::applicationDirPath() + "/RFhelp.chm");
}

} // namespace
