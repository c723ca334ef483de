// "CPU卡相关操作": APDU exchange with a contact card in the auxiliary seat or a
// SAM slot, and with a contactless ISO/IEC 14443-4 card of Type A or Type B.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

namespace cards {

class CpuCardDialog : public ui::CDialog {
    Q_OBJECT

public:
    // Slot codes of the contact seat and the three SAM slots.
    static constexpr std::uint8_t kAuxiliarySeat = 0x0C;
    static constexpr std::uint8_t kSam1 = 0x0D;
    // A command is at most 255 bytes: 510 hexadecimal digits.
    static constexpr int kMaxCommandDigits = 510;

    explicit CpuCardDialog(QWidget* parent = nullptr);
    // Leaves the reader in Type A operation, however the dialog was left.
    ~CpuCardDialog() override;

    // The slot code outlives the dialog: it comes from the session and goes
    // back to it however the dialog closes.
    void takeFrom(const session::ReaderSession& session);
    void giveBack(session::ReaderSession& session) const { session.cpuSlotCode = slotCode_; }

    void initDialog() override;

    int dialogMode() const { return mode_; }
    std::uint8_t slotCode() const { return slotCode_; }

    QGroupBox contactGroup{tr("接触式CPU卡"), this};
    QRadioButton seatRadio{tr("附卡座"), &contactGroup};
    QRadioButton sam1Radio{tr("SAM1"), &contactGroup};
    QRadioButton sam2Radio{tr("SAM2"), &contactGroup};
    QRadioButton sam3Radio{tr("SAM3"), &contactGroup};
    QPushButton contactResetButton{tr("卡片复位(&R)"), &contactGroup};
    QPushButton parametersButton{tr("设置CPU参数"), &contactGroup};
    QLabel protocolLabel{tr("卡片协议:"), &contactGroup};
    QLineEdit protocolEdit{&contactGroup};
    QLabel timeLabel{tr("时间参数:"), &contactGroup};
    QLineEdit timeEdit{&contactGroup};
    QLabel contactAnswerLabel{tr("复位信息:"), &contactGroup};
    QLineEdit contactAnswerEdit{&contactGroup};
    QLabel contactAnswerMeaningLabel{tr("含义:"), &contactGroup};
    QLineEdit contactAnswerMeaning{&contactGroup};
    QPushButton contactSendButton{tr("发送命令(&S)"), &contactGroup};
    QLabel contactCommandLabel{tr("命令数据:"), &contactGroup};
    QLineEdit contactCommandEdit{&contactGroup};
    QLabel contactResponseLabel{tr("返回数据:"), &contactGroup};
    QLineEdit contactResponseEdit{&contactGroup};
    QLabel contactStatusLabel{tr("状态字:"), &contactGroup};
    QLineEdit contactStatusMeaning{&contactGroup};
    QPushButton powerDownButton{tr("卡片下电(&D)"), &contactGroup};
    QPushButton exitButton{tr("退出操作(&E)"), &contactGroup};

    QGroupBox contactlessGroup{tr("非接触式CPU卡"), this};
    QRadioButton typeARadio{tr("TypeA"), &contactlessGroup};
    QRadioButton typeBRadio{tr("TypeB"), &contactlessGroup};
    QPushButton fieldOffButton{tr("关闭射频"), &contactlessGroup};
    QPushButton fieldResetButton{tr("射频复位"), &contactlessGroup};
    QPushButton contactlessResetButton{tr("卡片复位"), &contactlessGroup};
    QLabel contactlessAnswerLabel{tr("复位信息:"), &contactlessGroup};
    QLineEdit contactlessAnswerEdit{&contactlessGroup};
    QLabel contactlessAnswerMeaningLabel{tr("含义:"), &contactlessGroup};
    QLineEdit contactlessAnswerMeaning{&contactlessGroup};
    QPushButton contactlessSendButton{tr("发送命令"), &contactlessGroup};
    QLabel contactlessCommandLabel{tr("命令数据:"), &contactlessGroup};
    QLineEdit contactlessCommandEdit{&contactlessGroup};
    QLabel contactlessResponseLabel{tr("返回数据:"), &contactlessGroup};
    QLineEdit contactlessResponseEdit{&contactlessGroup};
    QLabel contactlessStatusLabel{tr("状态字:"), &contactlessGroup};
    QLineEdit contactlessStatusMeaning{&contactlessGroup};

private:
    void chooseSlot(std::uint8_t code);
    void setParameters();
    void resetContactCard();
    void sendContactCommand();
    void powerDown();
    void resetContactlessCard();
    void sendContactlessCommand();
    void switchFieldOff();
    void resetField();
    // ERR_CODE=%d under "错误提示", or under the given caption.
    void showError(int status, const QString& prefix = {}, const QString& caption = tr("错误提示"));
    // A command longer than the reader takes is refused, not cut.
    bool commandFits(const QString& digits);

    QButtonGroup radios_{this};
    const readerapi::Reader* reader_ = nullptr;
    int mode_ = 0; // 0 contact, 1 contactless Type A, 2 contactless Type B
    std::uint8_t slotCode_ = 0;
    std::uint8_t protocol_ = 0;
    std::uint8_t timeParameter_ = 0;
};

} // namespace cards
