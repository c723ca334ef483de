/*
 * Checks the session's command table and handler registry. Every command ID must be listed exactly
 * once, and IDs outside the table must not be found. Each entry's prompt splits at its line break
 * into a status text and a tooltip, and plainText drops the mnemonic. CommandHandlers accepts one
 * non-null handler per table command, and a registered handler is run through a CommandContext
 * built on a ReaderSession.
 */
#include "gtest_printers.h"
#include "session/command_handlers.h"
#include "session/command_id.h"
#include "session/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace c = session::command;

TEST(CommandTable, HoldsEveryCommandOnce) {
    const std::set<int> expected{
        c::OpenPort,       c::LoadDeviceKey, c::DevicePanel,    c::SetMifareOne,  c::SetMifareLight,
        c::Authentication, c::ReadAndWrite,  c::ClosePort,      c::TestCardType,  c::AutomaticTest,
        c::CpuCard,        c::UserData,      c::IntensifyTest,  c::SetMifareS70,  c::Rs485,
        c::Shc1102Card,    c::SetMifarePro,  c::SetShc1102,     c::DesCard,       c::SetMifareDes,
        c::UltralightCard, c::SetUltralight, c::HelpTopics,     c::SetFm11rf32,   c::ValueOperation,
        c::ClearingTool,   c::Fm11rf32Card,  c::M1ReadAndWrite, c::ReaderVersion, c::SetFm11rf005,
        c::Fm11rf005Card,  c::RfTypeA,       c::RfTypeB,        c::Rf15693,       c::About,
        c::Exit,           c::ViewToolBar,   c::ViewStatusBar,  c::ProtocolTrace};
    // A multiset is filled here because the set comparison alone would fold a duplicate away. Two
    // entries with the same ID give a set of one but a multiset of two, which the size check
    // catches.
    std::multiset<int> ids;
    for (const session::CommandInfo& info : session::commandTable())
        ids.insert(info.id);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(ids.size(), expected.size()) << "an ID is listed twice";
    // 32776 is not in the expected set, and findCommand gives nullptr for it.
    EXPECT_EQ(session::findCommand(32776), nullptr);
}

TEST(CommandTable, PromptsSplitAtTheLineBreak) {
    struct Case {
        int id;
        const char* status;
        const char* tip;
    };
    // The cases cover a prompt with a break, a Chinese one, a status text keeping its trailing
    // space, a prompt with no break (so an empty tooltip) and an entry with no prompt. The
    // expected texts go through QString::fromUtf8 so the Chinese strings compare correctly.
    const Case cases[] = {
        {c::OpenPort, "Ready to Initialize Port", " Initialization"},
        {c::DevicePanel, "准备设备蜂鸣及显示操作", "设备操作"},
        {c::ViewToolBar, "Show or Hind Tool Bar ", "显隐工具栏"},
        {c::SetMifareOne, "Set Card Type As MIFARE ONE ", ""}, // no line break: no tooltip of its own
        {c::SetMifareS70, "", ""},                             // no prompt at all
    };
    for (const Case& k : cases) {
        const session::CommandInfo* info = session::findCommand(k.id);
        // ASSERT_NE ends the test before a null entry is dereferenced below.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(session::statusPrompt(*info), QString::fromUtf8(k.status)) << k.id;
        EXPECT_EQ(session::toolTipPrompt(*info), QString::fromUtf8(k.tip)) << k.id;
    }
}

TEST(CommandTable, PlainTextDropsTheMnemonic) {
    EXPECT_EQ(session::plainText(*session::findCommand(c::LoadDeviceKey)), "Load Device Key");
    EXPECT_EQ(session::plainText(*session::findCommand(c::About)), "About TAPLAB");
    EXPECT_EQ(session::plainText(*session::findCommand(c::CpuCard)), "CPU卡相关操作");
    EXPECT_EQ(session::plainText(*session::findCommand(c::M1ReadAndWrite)), "M1 Card Read and Write");
}

} // namespace

// add refuses a second registration for the same ID, an ID not in the table, and a null handler. A
// refused null handler leaves find returning nullptr for that command.
TEST(CommandHandlers, OneHandlerPerKnownCommand) {
    session::CommandHandlers handlers;
    int runs = 0;
    const session::CommandHandler count = [&runs](session::CommandContext&) { ++runs; };
    EXPECT_TRUE(handlers.add(c::UserData, count));
    EXPECT_FALSE(handlers.add(c::UserData, count)) << "a second registration is a mistake";
    EXPECT_FALSE(handlers.add(32776, count)) << "not a command of the table";
    EXPECT_FALSE(handlers.add(c::Rs485, nullptr));
    EXPECT_EQ(handlers.find(c::Rs485), nullptr);

    session::ReaderSession session;
    // The context pairs the session with a null second member and a callback that ignores its
    // arguments. The handler is then called through the pointer find returns, so runs shows that
    // exactly one call happened.
    session::CommandContext context{session, nullptr, [](int, const QString&) {}};
    ASSERT_NE(handlers.find(c::UserData), nullptr);
    (*handlers.find(c::UserData))(context);
    EXPECT_EQ(runs, 1);
}
