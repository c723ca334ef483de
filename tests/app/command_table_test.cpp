/*
 * Checks the command table and its text helpers, then the handler registry. Each expected ID must
 * appear in the table exactly once. Each prompt splits at its line break into status text and
 * tooltip, and plain text drops the menu mnemonic. The registry accepts one non-null handler per
 * command of the table and refuses everything else.
 */
#include "app/command_handlers.h"
#include "app/command_id.h"
#include "app/command_table.h"
#include "gtest_printers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace c = app::command;

TEST(CommandTable, HoldsEveryCommandOnce) {
    const std::set<int> expected{
        c::OpenPort,       c::LoadDeviceKey, c::DevicePanel,    c::SetMifareOne,  c::SetMifareLight,
        c::Authentication, c::ReadAndWrite,  c::ClosePort,      c::TestCardType,  c::AutomaticTest,
        c::CpuCard,        c::UserData,      c::IntensifyTest,  c::SetMifareS70,  c::Rs485,
        c::Shc1102Card,    c::SetMifarePro,  c::SetShc1102,     c::DesCard,       c::SetMifareDes,
        c::UltralightCard, c::SetUltralight, c::HelpTopics,     c::SetFm11rf32,   c::ValueOperation,
        c::ClearingTool,   c::Fm11rf32Card,  c::M1ReadAndWrite, c::ReaderVersion, c::SetFm11rf005,
        c::Fm11rf005Card,  c::RfTypeA,       c::RfTypeB,        c::Rf15693,       c::About,
        c::Exit,           c::ViewToolBar,   c::ViewStatusBar};
    // A multiset keeps duplicates. Comparing its distinct values finds missing or extra IDs, and
    // comparing sizes finds an ID listed twice: with the 38 expected IDs, one duplicate makes the
    // size 39.
    std::multiset<int> ids;
    for (const app::CommandInfo& info : app::commandTable())
        ids.insert(info.id);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(ids.size(), expected.size()) << "an ID is listed twice";
    // 32776 is not among the table's IDs, so the lookup gives null.
    EXPECT_EQ(app::findCommand(32776), nullptr);
}

TEST(CommandTable, PromptsSplitAtTheLineBreak) {
    struct Case {
        int id;
        const char* status;
        const char* tip;
    };
    // Each case pairs an ID with its expected status text and tooltip. A prompt with no line break
    // gives an empty tooltip, and an empty prompt gives empty text for both.
    const Case cases[] = {
        {c::OpenPort, "Ready to Initialize Port", " Initialization"},
        {c::DevicePanel, "准备设备蜂鸣及显示操作", "设备操作"},
        {c::ViewToolBar, "Show or Hind Tool Bar ", "显隐工具栏"},
        {c::SetMifareOne, "Set Card Type As MIFARE ONE ", ""}, // no line break: no tooltip of its own
        {c::SetMifareS70, "", ""},                             // no prompt at all
    };
    for (const Case& k : cases) {
        const app::CommandInfo* info = app::findCommand(k.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(app::statusPrompt(*info), QString::fromUtf8(k.status)) << k.id;
        EXPECT_EQ(app::toolTipPrompt(*info), QString::fromUtf8(k.tip)) << k.id;
    }
}

TEST(CommandTable, PlainTextDropsTheMnemonic) {
    EXPECT_EQ(app::plainText(*app::findCommand(c::LoadDeviceKey)), "Load Device Key");
    EXPECT_EQ(app::plainText(*app::findCommand(c::About)), "About TAPLAB");
    EXPECT_EQ(app::plainText(*app::findCommand(c::CpuCard)), "CPU卡相关操作");
    EXPECT_EQ(app::plainText(*app::findCommand(c::M1ReadAndWrite)), "M1 Card Read and Write");
}

} // namespace

TEST(CommandHandlers, OneHandlerPerKnownCommand) {
    app::CommandHandlers handlers;
    int runs = 0;
    const app::CommandHandler count = [&runs](app::CommandContext&) { ++runs; };
    EXPECT_TRUE(handlers.add(c::UserData, count));
    // Registration refuses a repeated ID, an ID outside the table and a null handler, and a
    // refused handler cannot then be found.
    EXPECT_FALSE(handlers.add(c::UserData, count)) << "a second registration is a mistake";
    EXPECT_FALSE(handlers.add(32776, count)) << "not a command of the table";
    EXPECT_FALSE(handlers.add(c::Rs485, nullptr));
    EXPECT_EQ(handlers.find(c::Rs485), nullptr);

    app::ReaderSession session;
    // Calling through find proves the stored handler is the registered one, since runs goes from 0
    // to 1.
    app::CommandContext context{session, nullptr, [](int, const QString&) {}};
    ASSERT_NE(handlers.find(c::UserData), nullptr);
    (*handlers.find(c::UserData))(context);
    EXPECT_EQ(runs, 1);
}
