// "设备操作": the reader's own peripherals: buzzer, display text, format and
// control, clock and brightness. The display format, control and brightness
// start from the reader's stored settings.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/dialog_timer.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace device {

class DevicePanelDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit DevicePanelDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}
    void initDialog() override;

    // The computer's clock; tests put theirs.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    bool timerRunning() const { return timer_.isActive(); }
    // What one tick of the dialog's timer does.
    void tick();

    QLabel beepLabel{tr("蜂鸣时间(单位 10毫秒)"), this};
    QLineEdit beepEdit{this};
    QPushButton beepButton{tr("蜂鸣(&B)"), this};
    QLabel displayLabel{tr("显示数值(8位)"), this};
    QLineEdit displayEdit{this};
    QPushButton displayButton{tr("显示(&D)"), this};
    QLabel timeLabel{tr("日期时间"), this};
    QLineEdit timeEdit{this};
    QPushButton timeButton{tr("时间(&T)"), this};
    QLabel brightnessLabel{tr("显示亮度(0-15)"), this};
    QLineEdit brightnessEdit{this};
    QPushButton brightnessButton{tr("亮度(&L)"), this};
    QGroupBox formatGroup{tr("显示格式"), this};
    QRadioButton timeRadio{tr("时间"), &formatGroup};
    QRadioButton dateRadio{tr("日期"), &formatGroup};
    QGroupBox controlGroup{tr("显示控制"), this};
    QRadioButton hostRadio{tr("主机控制"), &controlGroup};
    QRadioButton readerRadio{tr("设备控制"), &controlGroup};
    QPushButton exitButton{tr("退出(&E)"), this};
    QLabel note{tr("注：显示、时间、亮度按钮仅适用于TR720A读写器"), this};

private:
    void layOut();
    void beep();
    void display();
    void setClock();
    void setBrightness();
    void setFormat(std::uint8_t mode);
    void setControl(std::uint8_t mode);
    // A failed call's message; false when the call failed.
    bool succeeded(std::int16_t status, const char* failure);

    const readerapi::Reader* reader_ = nullptr;
    QString beepTime_ = QStringLiteral("10");
    QString displayText_ = QStringLiteral("123.45");
    unsigned brightness_ = 9;
    ui::DialogTimer timer_;
};

} // namespace device
