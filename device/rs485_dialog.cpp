#include "device/rs485_dialog.h"

#include "session/baud_rates.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>

namespace device {

Rs485Dialog::Rs485Dialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("485地址号方式下的相关操作："));
    setObjectName(QStringLiteral("rs485Dialog"));
    addressEdit.setObjectName(QStringLiteral("addressEdit"));
    addressEdit.setAccessibleName(tr("设备地址"));
    baudCombo.setObjectName(QStringLiteral("baudCombo"));
    for (std::int32_t rate : session::kBaudRates)
        baudCombo.addItem(QString::number(rate));
    baudLabel.setBuddy(&baudCombo);
    for (auto [button, name] : {std::pair{&confirmButton, "confirmButton"},
                                {&changeAddressButton, "changeAddressButton"},
                                {&changeBaudButton, "changeBaudButton"},
                                {&exitButton, "exitButton"}})
        button->setObjectName(QString::fromLatin1(name));
    exitButton.setDefault(true);
    note.setObjectName(QStringLiteral("note"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(&addressEdit, 0, 0);
    grid->addWidget(&confirmButton, 0, 1);
    grid->addWidget(&changeAddressButton, 0, 2);
    grid->addWidget(&baudLabel, 1, 0);
    grid->addWidget(&baudCombo, 1, 1);
    grid->addWidget(&changeBaudButton, 1, 2);
    grid->addWidget(&note, 2, 0, 1, 2);
    grid->addWidget(&exitButton, 2, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    form().bindInt(addressEdit, address_, 0, 255);

    // An address that fails its check stops the action: cut to a byte it
    // would be another reader's address.
    const auto action = [this](void (Rs485Dialog::*act)()) {
        return [this, act] {
            if (takeIn()) (this->*act)();
            showMembers();
        };
    };
    connect(&confirmButton, &QPushButton::clicked, this, action(&Rs485Dialog::confirmAddress));
    connect(&changeAddressButton, &QPushButton::clicked, this, action(&Rs485Dialog::changeAddress));
    connect(&changeBaudButton, &QPushButton::clicked, this, action(&Rs485Dialog::changeBaud));
    connect(&exitButton, &QPushButton::clicked, this, &Rs485Dialog::accept);
    ui::nameControls(*this);
}

void Rs485Dialog::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    baudIndex_ = session.baudIndex;
}

void Rs485Dialog::initDialog() {
    CDialog::initDialog();
    baudCombo.setCurrentIndex(baudIndex_);
}

void Rs485Dialog::confirmAddress() {
    // Only the library learns the address: no reader needs to answer.
    readerapi::Reader::setBusAddress(static_cast<std::uint8_t>(address_));
    ui::appMessageBox(tr("确认当前设备地址成功！"));
}

void Rs485Dialog::changeAddress() {
    const bool changed = reader_->changeAddress(static_cast<std::uint8_t>(address_)) == 0;
    ui::appMessageBox(changed ? tr("改变当前设备地址成功！") : tr("改变当前设备地址失败！"));
}

void Rs485Dialog::changeBaud() {
    // Nothing selected counts as the first rate; the index is kept either way.
    baudIndex_ = std::max(baudCombo.currentIndex(), 0);
    const bool changed = reader_->changeBaud(session::baudRate(baudIndex_)) == 0;
    ui::appMessageBox(changed ? tr("改变波特率成功，请复位读写器电源并重新运行演示程序！")
                              : tr("改变波特率失败！"));
}

} // namespace device
