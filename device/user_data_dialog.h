// "读写用户自定义信息": reads a range of the reader's user-data memory as
// hexadecimal digits and writes digits back, at a byte offset.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace device {

class UserDataDialog : public ui::CDialog {
    Q_OBJECT

public:
    // What one read may ask for and one write may send: 299 bytes, 599 digits.
    static constexpr int kMaxReadLength = 299;
    static constexpr int kMaxDataText = 599;

    explicit UserDataDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QLabel offsetLabel{tr("偏移地址："), this};
    QLineEdit offsetEdit{this};
    QLabel lengthLabel{tr("长度："), this};
    QLineEdit lengthEdit{this};
    QLabel dataLabel{tr("用户数据："), this};
    QLineEdit dataEdit{this};
    QPushButton readButton{tr("读 出(&R)"), this};
    QPushButton writeButton{tr("写 入(&W)"), this};
    QPushButton exitButton{tr("退 出(&E)"), this};

private:
    void read();
    void write();

    const readerapi::Reader* reader_ = nullptr;
};

} // namespace device
