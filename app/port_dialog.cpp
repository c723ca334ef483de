/*
 * Runs the Initialize Port dialog: port, baud rate and, when offered, RS-485 bus mode with a
 * device address. A reader is accepted only if it answers a beep. takeFrom copies the session's
 * indices in, initDialog shows them, and OK or Detect open reader_ and accept. giveBack then moves
 * the reader and chosen indices into the session. offerRs485 must be called before the dialog is
 * constructed, since the constructor reads it.
 */
#include "app/port_dialog.h"

#include "app/status_texts.h"
#include "session/baud_rates.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/toggle_actions.h"
#include "ui/wait_cursor.h"

#include "vqrf32.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

namespace {

// The port list is USB followed by COM1 to COM20, 21 entries; takePort maps entry n ≥ 1 to port
// n−1, so COM3 is entry 3 and port 2.
constexpr int kComPorts = 20;
constexpr std::uint16_t kBeep10ms = 10;
// Side in pixels of the top-left square that mouseDoubleClickEvent watches.
constexpr int kHiddenCorner = 5;

// Set by offerRs485 and read only when a dialog is constructed.
bool rs485Offered = false;

using readerapi::Reader;

} // namespace

PortDialog::PortDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("Initialize Port"));
    setObjectName(QStringLiteral("portDialog"));

    portCombo.setObjectName(QStringLiteral("portCombo"));
    portCombo.setEditable(true);
    portCombo.addItem(QStringLiteral("USB "));
    for (int com = 1; com <= kComPorts; ++com)
        portCombo.addItem(QStringLiteral("COM%1").arg(com));
    portLabel.setBuddy(&portCombo);

    baudCombo.setObjectName(QStringLiteral("baudCombo"));
    baudCombo.setEditable(true);
    // The list is in kBaudRates order, so a list index is also an index into kBaudRates.
    for (std::int32_t rate : kBaudRates)
        baudCombo.addItem(QString::number(rate));
    baudLabel.setBuddy(&baudCombo);

    rs485Box.setObjectName(QStringLiteral("rs485Box"));
    addressEdit.setObjectName(QStringLiteral("addressEdit"));
    addressLabel.setBuddy(&addressEdit);
    okButton.setObjectName(QStringLiteral("okButton"));
    okButton.setDefault(true);
    detectButton.setObjectName(QStringLiteral("detectButton"));
    cancelButton.setObjectName(QStringLiteral("cancelButton"));

    // The form opens in plain mode: the RS-485 controls start hidden.
    for (QWidget* rs485Control : {static_cast<QWidget*>(&rs485Box), static_cast<QWidget*>(&addressLabel),
                                  static_cast<QWidget*>(&addressEdit), static_cast<QWidget*>(&detectButton)})
        rs485Control->hide();
    // Of the hidden controls only the checkbox can come back here; the others follow the checkbox
    // through showRs485Controls.
    rs485Box.setVisible(rs485Offered);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&portLabel, 0, 0);
    grid->addWidget(&portCombo, 0, 1);
    grid->addWidget(&baudLabel, 1, 0);
    grid->addWidget(&baudCombo, 1, 1);
    grid->addWidget(&rs485Box, 2, 0, 1, 2);
    grid->addWidget(&addressLabel, 3, 0);
    grid->addWidget(&addressEdit, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&okButton);
    buttons->addWidget(&detectButton);
    buttons->addWidget(&cancelButton);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    form().bindCheck(rs485Box, rs485Flag);
    // The address field is bound with the range 0 to 255 that readForm checks again.
    form().bindInt(addressEdit, deviceAddress, 0, 255);
    // The list indexes are bound through lists_, which initDialog and takePort drive apart from
    // the form's fields.
    lists_.bindComboIndex(portCombo, portEntry_);
    lists_.bindComboIndex(baudCombo, baudEntry_);

    // After each action the form shows the values the action went on with.
    const auto action = [this](void (PortDialog::*act)()) {
        return [this, act] {
            (this->*act)();
            showMembers();
        };
    };
    connect(&okButton, &QPushButton::clicked, this, action(&PortDialog::openPort));
    connect(&detectButton, &QPushButton::clicked, this, action(&PortDialog::detectBaudRate));
    // The toggle's bool is ignored, and showRs485Controls reads the box itself.
    ui::onToggled(rs485Box, [act = action(&PortDialog::showRs485Controls)](bool) { act(); });
    connect(&cancelButton, &QPushButton::clicked, this, &PortDialog::reject);

    ui::nameControls(*this);
}

void PortDialog::offerRs485(bool offered) {
    rs485Offered = offered;
}

void PortDialog::takeFrom(const ReaderSession& session) {
    portSelection = session.portIndex;
    baudIndex = session.baudIndex;
}

void PortDialog::giveBack(ReaderSession& session) {
    // The session takes the reader whether or not it opened.
    session.reader = std::move(reader_);
    // The port list shows USB as its first entry.
    session.portIndex = portSelection == kUsbPortSelection ? 0 : portSelection;
    session.baudIndex = baudIndex;
}

void PortDialog::initDialog() {
    // The indices go into the list entries and are shown before the base set-up runs.
    portEntry_ = portSelection;
    baudEntry_ = baudIndex;
    lists_.showMembers();
    CDialog::initDialog();
}

bool PortDialog::readForm() {
    takeIn(); // reports a bad field itself
    // The field's message has been shown; a number out of range must not
    // reach the reader cut down to a byte, which would be another address.
    return deviceAddress >= 0 && deviceAddress <= 255;
}

std::int16_t PortDialog::takePort() {
    lists_.takeIn();
    // No selection, or text typed into the field, counts as the first entry: USB.
    if (portEntry_ <= 0) {
        portSelection = kUsbPortSelection;
        return VQRF32_USB;
    }
    portSelection = portEntry_;
    return static_cast<std::int16_t>(portEntry_ - 1);
}

void PortDialog::openPort() {
    if (!readForm()) return;
    const std::int16_t port = takePort();
    // No baud selection falls back to the first rate.
    baudIndex = baudEntry_ < 0 ? 0 : baudEntry_;
    // The previous reader is closed before another is opened over it.
    reader_.close();

    // The address is set for both modes; the byte cast keeps its value because readForm has
    // checked the 0 to 255 range.
    Reader::setBusAddress(static_cast<std::uint8_t>(deviceAddress));
    reader_ =
        Reader::open(port, baudRate(baudIndex), rs485Flag == 1 ? Reader::Mode::Bus : Reader::Mode::Plain);
    if (!reader_.isOpen()) {
        // An incompatible result gets its own message; every other failure shares one.
        ui::informationBox(this, reader_.openResult() == VQ_INIT_INCOMPATIBLE ? tr("Compatibility error!")
                                                                              : tr("Initialize port Error!"));
        return;
    }
    // Only a reader that answers is accepted. One without a buzzer we can
    // reach (a PC/SC reader) answers that it cannot beep: that is an answer.
    const std::int16_t beep = reader_.beep(kBeep10ms);
    // Any other beep result closes the reader, and the dialog stays open for another try.
    if (beep != VQ_OK && beep != VQ_ERR_NOT_SUPPORTED) {
        reader_.close();
        ui::informationBox(this, tr("Initialize port Error!"));
        return;
    }
    done(Accepted);
}

// Tries each rate in list order, always in bus mode whatever the checkbox says. The first rate
// whose reader answers a beep is kept in baudIndex and accepted; when none answers, the dialog
// stays open.
void PortDialog::detectBaudRate() {
    if (!readForm()) return;
    ui::WaitCursor wait;
    const std::int16_t port = takePort();
    reader_.close();

    Reader::setBusAddress(static_cast<std::uint8_t>(deviceAddress));
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        reader_ = Reader::open(port, kBaudRates[i], Reader::Mode::Bus);
        if (!reader_.isOpen()) continue;
        const std::int16_t beep = reader_.beep(kBeep10ms);
        if (beep == VQ_OK || beep == VQ_ERR_NOT_SUPPORTED) {
            // The wait cursor is restored before a message box appears, so the box doesn't show
            // the busy cursor.
            wait.restore();
            ui::appMessageBox(tr("Baud Rate:%1").arg(kBaudRates[i]));
            baudIndex = static_cast<int>(i);
            done(Accepted);
            return;
        }
        reader_.close();
    }
    wait.restore();
    ui::appMessageBox(QStringLiteral("Automatic detect the baud rate error,please check whether the device "
                                     "connection is correct or not!"));
}

void PortDialog::showRs485Controls() {
    // Takes the typed values in first, so the showMembers that follows keeps them rather than
    // older ones; the range result is not needed here.
    readForm();
    const bool rs485 = rs485Box.isChecked();
    addressLabel.setVisible(rs485);
    addressEdit.setVisible(rs485);
    detectButton.setVisible(rs485);
}

void PortDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Only a right-button double click inside the top-left square shows the message.
    if (event->button() == Qt::RightButton && at.x() < kHiddenCorner && at.y() < kHiddenCorner)
        ui::appMessageBox(QStringLiteral("Thanks for use this demo,please email to demo@example.com to get a "
                                         "free CARD READER!"));
    // The event always reaches the base class as well.
    CDialog::mouseDoubleClickEvent(event);
}

} // namespace app
