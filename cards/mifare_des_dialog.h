// "Mifare Des读写操作": activates a MIFARE DES card (ISO/IEC 14443-4, seven-byte
// serial number) through both cascade levels and exchanges commands with it.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace cards {

class MifareDesDialog : public ui::CDialog {
    Q_OBJECT

public:
    // A command is at most 128 bytes: 256 hexadecimal digits.
    static constexpr int kMaxCommandDigits = 256;

    explicit MifareDesDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QPushButton resetButton{tr("卡片复位(&R)"), this};
    QLabel answerLabel{tr("复位信息："), this};
    QLineEdit answerEdit{this};
    QLabel answerMeaningLabel{tr("含义："), this};
    QLineEdit answerMeaning{this};
    QPushButton sendButton{tr("发送命令(&S)"), this};
    QLabel commandLabel{tr("命令数据："), this};
    QLineEdit commandEdit{this};
    QLabel responseLabel{tr("返回数据："), this};
    QLineEdit responseEdit{this};
    QLabel statusLabel{tr("状态字："), this};
    QLineEdit statusMeaning{this};

private:
    void activate();
    void send();

    const readerapi::Reader* reader_ = nullptr;
};

} // namespace cards
