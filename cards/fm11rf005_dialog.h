// "FM11RF005卡操作": loads a key into the reader, finds an FM11RF005 card and
// shows its serial number, verifies the card with the loaded key, and reads
// or writes one block as eight hexadecimal digits.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

namespace cards {

class Fm11rf005Dialog : public ui::CDialog {
    Q_OBJECT

public:
    static constexpr int kKeyDigits = 12;
    static constexpr int kWordDigits = 8;

    explicit Fm11rf005Dialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QPushButton loadKeyButton{tr("装载设备密码"), this};
    QLabel keyLabel{tr("KEY(12)"), this};
    QLineEdit keyEdit{this};
    QPushButton findButton{tr("寻卡"), this};
    QLineEdit serialEdit{this};
    QPushButton verifyButton{tr("校验密码"), this};
    QPushButton readButton{tr("读卡"), this};
    QPushButton writeButton{tr("写卡"), this};
    QLabel addressLabel{tr("地址号"), this};
    QLineEdit addressEdit{this};
    QLabel dataLabel{tr("数据"), this};
    QLineEdit dataEdit{this};
    QPushButton exitButton{tr("退出"), this};

private:
    void loadKey();
    void find();
    void verify();
    void read();
    void write();

    const readerapi::Reader* reader_ = nullptr;
    QString key_;
    QString serial_;
    std::uint8_t address_ = 0;
    QString data_;
};

} // namespace cards
