// "MF Ultra Light卡读写操作": finds an Ultralight card through both cascade
// levels, reads one page and writes one page as eight hexadecimal digits.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class QKeyEvent;

namespace cards {

class UltralightDialog : public ui::CDialog {
    Q_OBJECT

public:
    static constexpr int kPages = 16;
    static constexpr int kFirstDataPage = 4;
    static constexpr int kPageDigits = 8;

    explicit UltralightDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QLabel pageLabel{tr("输入块地址( 0-15 )"), this};
    QLineEdit pageEdit{this};
    QLabel dataLabel{tr("读写数据(十六进制)"), this};
    QLineEdit dataEdit{this};
    QPushButton findButton{tr("寻 卡(&F)"), this};
    QPushButton readButton{tr("读 卡(&R)"), this};
    QPushButton writeButton{tr("写 卡(&W)"), this};

protected:
    // The form has no OK button: Enter in a field closes it as OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void find();
    void read();
    void write();
    bool pageInRange() const;

    const readerapi::Reader* reader_ = nullptr;
    int page_ = 0;
    QString data_;
};

} // namespace cards
