#include "app/main_view.h"

#include "app/card_detection.h"
#include "app/command_id.h"
#include "app/command_table.h"
#include "app/port_dialog.h"
#include "app/status_panes.h"
#include "app/status_texts.h"
#include "ui/message_boxes.h"
#include "ui/modal.h"

#include "vqrf32.h"

#include <QMainWindow>

#include <array>

namespace app {

namespace {

enum Pane { PortPane = 1, CardTypePane = 2, VersionPane = 5 };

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

// The frame handles these itself.
bool isFrameCommand(int id) {
    return id == command::About || id == command::Exit || id == command::ViewToolBar ||
           id == command::ViewStatusBar;
}

std::optional<QByteArray> readerVersion(std::int32_t handle) {
    std::array<char, VQ_VERSION_SIZE> buffer{};
    if (vq_getver(handle, buffer.data()) != VQ_OK) return std::nullopt;
    return QByteArray(buffer.data(), static_cast<qsizetype>(qstrnlen(buffer.data(), buffer.size())));
}

} // namespace

MainView::MainView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mainView"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8(ui::kApplicationTitle));
}

MainView::~MainView() {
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
    state.checked = info->checkedFor == session_.cardType;
    return state;
}

bool MainView::onCommand(int id) {
    const CommandInfo* info = findCommand(id);
    if (!info || isFrameCommand(id)) return false;
    switch (id) {
    case command::OpenPort:
        openPort();
        break;
    case command::ClosePort:
        session_.close();
        break;
    case command::TestCardType:
        testCardType();
        break;
    case command::ReaderVersion:
        showReaderVersion();
        break;
    case command::HelpTopics:
        helpViewer_.show();
        break;
    case command::RfTypeA:
    case command::RfTypeB:
    case command::Rf15693:
        setRfMode(id);
        break;
    default:
        if (info->checkedFor)
            chooseCardType(*info->checkedFor);
        else
            showNotAvailable(id);
        break;
    }
    emit commandDone();
    return true;
}

void MainView::openPort() {
    PortDialog dialog(this);
    dialog.portSelection = session_.portIndex;
    dialog.baudIndex = session_.baudIndex;
    if (ui::execModal(dialog) != QDialog::Accepted) return;

    session_.readerHandle = dialog.handle;
    session_.portIndex = dialog.portSelection;
    session_.baudIndex = dialog.baudIndex;
    setPaneText(PortPane, portPaneText(session_.portIndex, session_.baudIndex));
    // The port list shows USB as its first entry.
    if (session_.portIndex == kUsbPortSelection) session_.portIndex = 0;

    if (const auto version = readerVersion(session_.readerHandle))
        setPaneText(VersionPane, versionPaneText(*version));
}

void MainView::showReaderVersion() {
    if (const auto version = readerVersion(session_.readerHandle))
        ui::windowMessageBox(this, QStringLiteral("Reader Version:") + QString::fromLatin1(*version));
}

void MainView::testCardType() {
    const CardDetection found = detectCardType(session_.readerHandle);
    switch (found.outcome) {
    case CardDetection::Outcome::Detected:
        session_.cardType = found.type;
        setPaneText(CardTypePane, detectedCardTypeText(found.type));
        break;
    case CardDetection::Outcome::NoCard:
        informationBox(QStringLiteral("Test Error!"));
        break;
    case CardDetection::Outcome::SelectFailed:
        informationBox(QStringLiteral("Communication Error!"));
        break;
    case CardDetection::Outcome::UnknownTag:
        informationBox(QStringLiteral("UnKnown Card Type!"));
        break;
    }
}

void MainView::chooseCardType(CardType type) {
    session_.cardType = type;
    setPaneText(CardTypePane, chosenCardTypeText(type));
}

void MainView::setRfMode(int id) {
    for (const RfMode& rf : kRfModes) {
        if (rf.id != id) continue;
        const bool done = vq_config_card(session_.readerHandle, rf.mode) == VQ_OK;
        ui::appMessageBox(QString::fromLatin1(done ? rf.done : rf.failed));
    }
}

// The dialogs of these commands come with later builds.
void MainView::showNotAvailable(int id) {
    ui::appMessageBox(
        QStringLiteral("%1 is not available in this build yet.").arg(plainText(*findCommand(id))),
        ui::Buttons::Ok, ui::Icon::Information);
}

void MainView::informationBox(const QString& text) {
    ui::windowMessageBox(this, text, QStringLiteral("Information"), ui::Buttons::Ok, ui::Icon::Information);
}

void MainView::setPaneText(int pane, const QString& text) {
    // The status bar is looked up each time: it belongs to the frame, not to the view.
    auto* frame = qobject_cast<QMainWindow*>(window());
    auto* panes = frame ? frame->findChild<StatusPanes*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (panes) panes->setPaneText(pane, text);
}

} // namespace app
