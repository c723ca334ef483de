// "485地址号方式下的相关操作：": on an RS-485 bus, the address the library
// talks to, the open reader's own address and the bus's baud rate.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace device {

class Rs485Dialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit Rs485Dialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session);
    // Only the baud rate's index goes back, and only through "退 出(&E)".
    void giveBack(session::ReaderSession& session) { session.baudIndex = baudIndex_; }
    // "退 出(&E)" is the dialog's OK: it closes only with an address that passes.
    void initDialog() override;

    int baudIndex() const { return baudIndex_; }

    QLineEdit addressEdit{this};
    QPushButton confirmButton{tr("确认地址(&O)"), this};
    QPushButton changeAddressButton{tr("改变地址(&A)"), this};
    QLabel baudLabel{tr("选择改变波特率："), this};
    QComboBox baudCombo{this};
    QPushButton changeBaudButton{tr("改变波特率(&B)"), this};
    QPushButton exitButton{tr("退 出(&E)"), this};
    QLabel note{tr("仅限于TR720A_485地址方式"), this};

private:
    void confirmAddress();
    void changeAddress();
    void changeBaud();

    const readerapi::Reader* reader_ = nullptr;
    int address_ = 0;
    int baudIndex_ = 9;
};

} // namespace device
