#include "session/command_table.h"

#include "session/command_id.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace session {

namespace {

using enum Availability;
namespace c = command;

constexpr std::optional<CardType> none = std::nullopt;

// The card-type commands are named by the family table.
constexpr const char* typeText(CardType type) {
    return common::cardFamily(type).menuText;
}

constexpr std::array kCommands = std::to_array<CommandInfo>({
    // "Device Management(&F)"
    {c::OpenPort, QT_TRANSLATE_NOOP("session::Command", "Open Port(&I)"),
     QT_TRANSLATE_NOOP("session::Command", "Ready to Initialize Port\n Initialization"), PortClosed, none,
     nullptr},
    {c::ClosePort, QT_TRANSLATE_NOOP("session::Command", "Close Port(&C)"),
     QT_TRANSLATE_NOOP("session::Command", "Ready to Close Port"), PortOpen, none, nullptr},
    {c::LoadDeviceKey, QT_TRANSLATE_NOOP("session::Command", "Load Device Key(&L)"),
     QT_TRANSLATE_NOOP("session::Command", "Ready to load device Key\n Download Key"), PortOpen, none,
     nullptr},
    {c::Exit, QT_TRANSLATE_NOOP("session::Command", "Exit(&X)"),
     QT_TRANSLATE_NOOP("session::Command", "Exit Programme"), Always, none, nullptr},
    // "Set Card Type(&S)"
    {c::SetMifareOne, typeText(CardType::MifareOne),
     QT_TRANSLATE_NOOP("session::Command", "Set Card Type As MIFARE ONE "), Always, CardType::MifareOne,
     nullptr},
    {c::SetMifareS70, typeText(CardType::MifareS70), nullptr, Always, CardType::MifareS70, nullptr},
    {c::TestCardType, QT_TRANSLATE_NOOP("session::Command", "Test Card Type(&T)"),
     QT_TRANSLATE_NOOP("session::Command", "Test Card Type"), PortOpen, none, nullptr},
    // "Card Operation(&O)" > "MIFARE ONE/S70 Card(&0)"
    {c::Authentication, QT_TRANSLATE_NOOP("session::Command", "Authentication(&P)"),
     QT_TRANSLATE_NOOP("session::Command", "Verify Key of the Card\n Authentication"), PortOpen, none,
     nullptr},
    {c::ReadAndWrite, QT_TRANSLATE_NOOP("session::Command", "Read and Write(&Z)"),
     QT_TRANSLATE_NOOP("session::Command", "Card Read and Write\n Read and Write"), PortOpen, none, nullptr},
    {c::AutomaticTest, QT_TRANSLATE_NOOP("session::Command", "Automatic Test(&A)"),
     QT_TRANSLATE_NOOP("session::Command", "Card's Automatic Test\n Test"), PortOpen, none, nullptr},
    {c::IntensifyTest, QT_TRANSLATE_NOOP("session::Command", "Intensify Test(&Q)"),
     QT_TRANSLATE_NOOP("session::Command", "Intensify Test\n Test"), PortOpen, none, nullptr},
    {c::ValueOperation, QT_TRANSLATE_NOOP("session::Command", "Value Operation(&V)"), nullptr, PortOpen, none,
     nullptr},
    // "Tool(&T)"
    {c::M1ReadAndWrite, QT_TRANSLATE_NOOP("session::Command", "M1 Card Read and Write"), nullptr, PortOpen,
     none, nullptr},
    // Toolbar only
    {c::DevicePanel, QT_TRANSLATE_NOOP("session::Command", "设备操作"),
     QT_TRANSLATE_NOOP("session::Command", "准备设备蜂鸣及显示操作\n设备操作"), PortOpen, none, "Ctrl+Alt+P"},
    // No menu entry of their own: the "More(&M)" menu and the shortcuts reach them.
    {c::SetMifareLight, typeText(CardType::MifareLight),
     QT_TRANSLATE_NOOP("session::Command", "Set Card Type As MIFARE LIGHT"), Always, CardType::MifareLight,
     "Ctrl+Shift+L"},
    {c::SetMifarePro, typeText(CardType::MifarePro), nullptr, Always, CardType::MifarePro, "Ctrl+Shift+P"},
    {c::SetShc1102, typeText(CardType::Shc1102), nullptr, Always, CardType::Shc1102, "Ctrl+Shift+H"},
    {c::SetMifareDes, typeText(CardType::MifareDes), nullptr, Always, CardType::MifareDes, "Ctrl+Shift+D"},
    {c::SetUltralight, typeText(CardType::Ultralight), nullptr, Always, CardType::Ultralight, "Ctrl+Shift+U"},
    {c::SetFm11rf32, typeText(CardType::Fm11rf32), nullptr, Always, CardType::Fm11rf32, "Ctrl+Shift+F"},
    {c::SetFm11rf005, typeText(CardType::Fm11rf005), nullptr, Always, CardType::Fm11rf005, "Ctrl+Shift+G"},
    {c::CpuCard, QT_TRANSLATE_NOOP("session::Command", "CPU卡相关操作(&C)"), nullptr, PortOpen, none,
     "Ctrl+Alt+C"},
    {c::Shc1102Card, QT_TRANSLATE_NOOP("session::Command", "SHC1102卡读写操作(&H)"), nullptr, PortOpen, none,
     "Ctrl+Alt+H"},
    {c::DesCard, QT_TRANSLATE_NOOP("session::Command", "Mifare Des读写操作(&D)"), nullptr, PortOpen, none,
     "Ctrl+Alt+D"},
    {c::UltralightCard, QT_TRANSLATE_NOOP("session::Command", "MF Ultra Light卡读写操作(&L)"), nullptr,
     PortOpen, none, "Ctrl+Alt+L"},
    {c::Fm11rf32Card, QT_TRANSLATE_NOOP("session::Command", "FM11RF32卡读操作(&F)"), nullptr, PortOpen, none,
     "Ctrl+Alt+F"},
    {c::Fm11rf005Card, QT_TRANSLATE_NOOP("session::Command", "FM11RF005卡操作(&G)"), nullptr, PortOpen, none,
     "Ctrl+Alt+G"},
    {c::UserData, QT_TRANSLATE_NOOP("session::Command", "读写用户自定义信息(&U)"),
     QT_TRANSLATE_NOOP("session::Command", "读写用户信息\n信息操作"), PortOpen, none, "Ctrl+Alt+U"},
    {c::Rs485, QT_TRANSLATE_NOOP("session::Command", "485地址号方式下的相关操作(&R)"),
     QT_TRANSLATE_NOOP("session::Command", "设置设备地址，确认当前地址操作，改波特率\n设备操作"), PortOpen,
     none, "Ctrl+Alt+R"},
    {c::ClearingTool, QT_TRANSLATE_NOOP("session::Command", "清卡工具(&K)"), nullptr, PortOpen, none,
     "Ctrl+Alt+K"},
    {c::RfTypeA, QT_TRANSLATE_NOOP("session::Command", "ISO 14443 Type A(&A)"), nullptr, PortOpen, none,
     "Ctrl+Alt+A"},
    {c::RfTypeB, QT_TRANSLATE_NOOP("session::Command", "ISO 14443 Type B(&B)"), nullptr, PortOpen, none,
     "Ctrl+Alt+B"},
    {c::Rf15693, QT_TRANSLATE_NOOP("session::Command", "ISO 15693(&I)"), nullptr, PortOpen, none,
     "Ctrl+Alt+I"},
    {c::ProtocolTrace, QT_TRANSLATE_NOOP("session::Command", "Protocol Trace(&P)"),
     QT_TRANSLATE_NOOP("session::Command",
                       "Show every exchange with the reader as it happens\n Protocol Trace"),
     Always, none, "Ctrl+Alt+T"},
    {c::HelpTopics, QT_TRANSLATE_NOOP("session::Command", "Help Topics(&T)"), nullptr, Always, none, "F1"},
    // "View(&V)"
    {c::ViewToolBar, QT_TRANSLATE_NOOP("session::Command", "Tool Bar(&T)"),
     QT_TRANSLATE_NOOP("session::Command", "Show or Hind Tool Bar \n显隐工具栏"), Always, none, nullptr},
    {c::ViewStatusBar, QT_TRANSLATE_NOOP("session::Command", "Status Bar(&S)"),
     QT_TRANSLATE_NOOP("session::Command", "Show or Hind Status Bar \n显隐状态栏"), Always, none, nullptr},
    // "Help(&H)"
    {c::ReaderVersion, QT_TRANSLATE_NOOP("session::Command", "Reader Version(&V)"), nullptr, PortOpen, none,
     nullptr},
    {c::About, QT_TRANSLATE_NOOP("session::Command", "About TAPLAB(&A)..."),
     QT_TRANSLATE_NOOP("session::Command", "Show Programme Information,Version and Copyright\n About"),
     Always, none, nullptr},
});

QString promptPart(const CommandInfo& command, bool afterBreak) {
    if (!command.prompt) return {};
    const QString prompt = QCoreApplication::translate("session::Command", command.prompt);
    const qsizetype lineBreak = prompt.indexOf(u'\n');
    if (lineBreak < 0) return afterBreak ? QString() : prompt;
    return afterBreak ? prompt.mid(lineBreak + 1) : prompt.left(lineBreak);
}

} // namespace

std::span<const CommandInfo> commandTable() {
    return kCommands;
}

const CommandInfo* findCommand(int id) {
    const auto it = std::ranges::find(kCommands, id, &CommandInfo::id);
    return it == kCommands.end() ? nullptr : &*it;
}

QString menuText(const CommandInfo& command) {
    return QCoreApplication::translate("session::Command", command.text);
}

QString statusPrompt(const CommandInfo& command) {
    return promptPart(command, false);
}

QString toolTipPrompt(const CommandInfo& command) {
    return promptPart(command, true);
}

QString plainText(const CommandInfo& command) {
    static const QRegularExpression mnemonic(QStringLiteral(R"(\(&.\)|&|\.\.\.$)"));
    return menuText(command).remove(mnemonic);
}

} // namespace session
