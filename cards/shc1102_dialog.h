// "SHC1102卡读写操作": checks an SHC1102 card's password, reads a block and
// writes a block, passwords and data as eight hexadecimal digits.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class QKeyEvent;

namespace cards {

class Shc1102Dialog : public ui::CDialog {
    Q_OBJECT

public:
    static constexpr int kWordDigits = 8; // four bytes

    explicit Shc1102Dialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QLabel passwordLabel{tr("输入密码(十六进制):"), this};
    QLineEdit passwordEdit{this};
    QLabel blockLabel{tr("输入块地址( 0 - 15 ):"), this};
    QLineEdit blockEdit{this};
    QLabel dataLabel{tr("读写数据(十六进制):"), this};
    QLineEdit dataEdit{this};
    QPushButton checkButton{tr("核对密码(&C)"), this};
    QPushButton readButton{tr("读  卡(&R)"), this};
    QPushButton writeButton{tr("写  卡(&W)"), this};

private:
    void checkPassword();
    void read();
    void write();

    const readerapi::Reader* reader_ = nullptr;
    QString password_ = QStringLiteral("6B3F0E92");
    int block_ = 0;
    QString data_;
};

} // namespace cards
