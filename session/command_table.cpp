#include "session/command_table.h"

#include "session/command_id.h"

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
    {c::OpenPort, "Open Port(&I)", "Ready to Initialize Port\n Initialization", PortClosed, none, nullptr},
    {c::ClosePort, "Close Port(&C)", "Ready to Close Port", PortOpen, none, nullptr},
    {c::LoadDeviceKey, "Load Device Key(&L)", "Ready to load device Key\n Download Key", PortOpen, none,
     nullptr},
    {c::Exit, "Exit(&X)", "Exit Programme", Always, none, nullptr},
    // "Set Card Type(&S)"
    {c::SetMifareOne, typeText(CardType::MifareOne), "Set Card Type As MIFARE ONE ", Always,
     CardType::MifareOne, nullptr},
    {c::SetMifareS70, typeText(CardType::MifareS70), nullptr, Always, CardType::MifareS70, nullptr},
    {c::TestCardType, "Test Card Type(&T)", "Test Card Type", PortOpen, none, nullptr},
    // "Card Operation(&O)" > "MIFARE ONE/S70 Card(&0)"
    {c::Authentication, "Authentication(&P)", "Verify Key of the Card\n Authentication", PortOpen, none,
     nullptr},
    {c::ReadAndWrite, "Read and Write(&Z)", "Card Read and Write\n Read and Write", PortOpen, none, nullptr},
    {c::AutomaticTest, "Automatic Test(&A)", "Card's Automatic Test\n Test", PortOpen, none, nullptr},
    {c::IntensifyTest, "Intensify Test(&Q)", "Intensify Test\n Test", PortOpen, none, nullptr},
    {c::ValueOperation, "Value Operation(&V)", nullptr, PortOpen, none, nullptr},
    // "Tool(&T)"
    {c::M1ReadAndWrite, "M1 Card Read and Write", nullptr, PortOpen, none, nullptr},
    // Toolbar only
    {c::DevicePanel, "设备操作", "准备设备蜂鸣及显示操作\n设备操作", PortOpen, none, "Ctrl+Alt+P"},
    // No menu entry of their own: the "More(&M)" menu and the shortcuts reach them.
    {c::SetMifareLight, typeText(CardType::MifareLight), "Set Card Type As MIFARE LIGHT", Always,
     CardType::MifareLight, "Ctrl+Shift+L"},
    {c::SetMifarePro, typeText(CardType::MifarePro), nullptr, Always, CardType::MifarePro, "Ctrl+Shift+P"},
    {c::SetShc1102, typeText(CardType::Shc1102), nullptr, Always, CardType::Shc1102, "Ctrl+Shift+H"},
    {c::SetMifareDes, typeText(CardType::MifareDes), nullptr, Always, CardType::MifareDes, "Ctrl+Shift+D"},
    {c::SetUltralight, typeText(CardType::Ultralight), nullptr, Always, CardType::Ultralight, "Ctrl+Shift+U"},
    {c::SetFm11rf32, typeText(CardType::Fm11rf32), nullptr, Always, CardType::Fm11rf32, "Ctrl+Shift+F"},
    {c::SetFm11rf005, typeText(CardType::Fm11rf005), nullptr, Always, CardType::Fm11rf005, "Ctrl+Shift+G"},
    {c::CpuCard, "CPU卡相关操作(&C)", nullptr, PortOpen, none, "Ctrl+Alt+C"},
    {c::Shc1102Card, "SHC1102卡读写操作(&H)", nullptr, PortOpen, none, "Ctrl+Alt+H"},
    {c::DesCard, "Mifare Des读写操作(&D)", nullptr, PortOpen, none, "Ctrl+Alt+D"},
    {c::UltralightCard, "MF Ultra Light卡读写操作(&L)", nullptr, PortOpen, none, "Ctrl+Alt+L"},
    {c::Fm11rf32Card, "FM11RF32卡读操作(&F)", nullptr, PortOpen, none, "Ctrl+Alt+F"},
    {c::Fm11rf005Card, "FM11RF005卡操作(&G)", nullptr, PortOpen, none, "Ctrl+Alt+G"},
    {c::UserData, "读写用户自定义信息(&U)", "读写用户信息\n信息操作", PortOpen, none, "Ctrl+Alt+U"},
    {c::Rs485, "485地址号方式下的相关操作(&R)", "设置设备地址，确认当前地址操作，改波特率\n设备操作",
     PortOpen, none, "Ctrl+Alt+R"},
    {c::ClearingTool, "清卡工具(&K)", nullptr, PortOpen, none, "Ctrl+Alt+K"},
    {c::RfTypeA, "ISO 14443 Type A(&A)", nullptr, PortOpen, none, "Ctrl+Alt+A"},
    {c::RfTypeB, "ISO 14443 Type B(&B)", nullptr, PortOpen, none, "Ctrl+Alt+B"},
    {c::Rf15693, "ISO 15693(&I)", nullptr, PortOpen, none, "Ctrl+Alt+I"},
    {c::ProtocolTrace, "Protocol Trace(&P)",
     "Show every exchange with the reader as it happens\n Protocol Trace", Always, none, "Ctrl+Alt+T"},
    {c::HelpTopics, "Help Topics(&T)", nullptr, Always, none, "F1"},
    // "View(&V)"
    {c::ViewToolBar, "Tool Bar(&T)", "Show or Hind Tool Bar \n显隐工具栏", Always, none, nullptr},
    {c::ViewStatusBar, "Status Bar(&S)", "Show or Hind Status Bar \n显隐状态栏", Always, none, nullptr},
    // "Help(&H)"
    {c::ReaderVersion, "Reader Version(&V)", nullptr, PortOpen, none, nullptr},
    {c::About, "About TAPLAB(&A)...", "Show Programme Information,Version and Copyright\n About", Always,
     none, nullptr},
});

QString promptPart(const CommandInfo& command, bool afterBreak) {
    if (!command.prompt) return {};
    const QString prompt = QString::fromUtf8(command.prompt);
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

QString statusPrompt(const CommandInfo& command) {
    return promptPart(command, false);
}

QString toolTipPrompt(const CommandInfo& command) {
    return promptPart(command, true);
}

QString plainText(const CommandInfo& command) {
    static const QRegularExpression mnemonic(QStringLiteral(R"(\(&.\)|&|\.\.\.$)"));
    return QString::fromUtf8(command.text).remove(mnemonic);
}

} // namespace session
