#include "app/shell_commands.h"

#include "app/card_detection.h"
#include "app/port_dialog.h"
#include "app/status_texts.h"
#include "session/command_id.h"
#include "session/command_table.h"
#include "session/pane.h"
#include "session/session_dialog.h"
#include "ui/message_boxes.h"

#include <QCoreApplication>

#include <array>

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

namespace {

struct RfMode {
    int id;
    std::uint8_t mode;
    const char* done;
    const char* failed;
};

constexpr std::array<RfMode, 3> kRfModes{{
    {command::RfTypeA, 'A', "Set as TypeA OK", "Set as TypeA Error!"},
    {command::RfTypeB, 'B', "Set as TypeB OK!", "Set as TypeB Error!"},
    {command::Rf15693, '1', "Set as 15693 OK!", "Set as 15693 Error!"},
}};

void openPort(CommandContext& context) {
    if (!runSessionDialog<PortDialog>(context)) return;
    const ReaderSession& session = context.session;
    context.setPaneText(pane::Port, portPaneText(session.portIndex, session.baudIndex));
    if (const auto version = session.reader.version())
        context.setPaneText(pane::ReaderVersion, versionPaneText(*version));
}

void showReaderVersion(CommandContext& context) {
    if (const auto version = context.session.reader.version())
        ui::windowMessageBox(context.window,
                             QStringLiteral("Reader Version:") + QString::fromStdString(*version));
}

void testCardType(CommandContext& context) {
    const CardDetection found = detectCardType(context.session.reader);
    switch (found.outcome) {
    case CardDetection::Outcome::Detected:
        context.session.cardType = found.type;
        context.setPaneText(pane::CardType, detectedCardTypeText(found.type));
        break;
    case CardDetection::Outcome::NoCard:
        ui::informationBox(context.window, QCoreApplication::translate("app::ShellCommands", "Test Error!"));
        break;
    case CardDetection::Outcome::SelectFailed:
        ui::informationBox(context.window,
                           QCoreApplication::translate("app::ShellCommands", "Communication Error!"));
        break;
    case CardDetection::Outcome::UnknownTag:
        ui::informationBox(context.window,
                           QCoreApplication::translate("app::ShellCommands", "UnKnown Card Type!"));
        break;
    }
}

} // namespace

void registerShellCommands(CommandHandlers& handlers) {
    handlers.add(command::OpenPort, openPort);
    handlers.add(command::ClosePort, [](CommandContext& context) { context.session.close(); });
    handlers.add(command::ReaderVersion, showReaderVersion);
    handlers.add(command::TestCardType, testCardType);

    // Choosing a card type never touches the reader.
    for (const CommandInfo& info : commandTable()) {
        if (!info.checkedFor) continue;
        handlers.add(info.id, [type = *info.checkedFor](CommandContext& context) {
            context.session.cardType = type;
            context.setPaneText(pane::CardType, chosenCardTypeText(type));
        });
    }

    for (const RfMode& rf : kRfModes) {
        handlers.add(rf.id, [rf](CommandContext& context) {
            const bool done = context.session.reader.configCard(rf.mode) == 0;
            ui::appMessageBox(QString::fromLatin1(done ? rf.done : rf.failed));
        });
    }
}

} // namespace app
