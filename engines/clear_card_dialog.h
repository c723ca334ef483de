// "清卡工具": wipes the data blocks of MIFARE One or FM11RF32 cards to all
// zeros or all 0xFF, card after card, with the transport key A. Trailers and
// block 0 are never written; each card is halted once done, so it is cleared
// once per presentation.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/dialog_timer.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

namespace engines {

class ClearCardDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit ClearCardDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}
    void initDialog() override;

    // The two buttons' actions, callable while their button is disabled.
    void startClearing();
    void stopClearing();
    // What one tick of the polling timer does.
    void tick();
    bool timerRunning() const { return timer_.isActive(); }

    QLabel note{tr("该工具是对M1卡及FM11RF32卡的数据区清0或全F"), this};
    QGroupBox dataGroup{tr("写数据"), this};
    // Each pair shares its group box: one choice of two, for the keyboard and
    // for assistive technology, and the checked one cannot be unchecked.
    QRadioButton zeroRadio{QStringLiteral("00"), &dataGroup};
    QRadioButton ffRadio{QStringLiteral("FF"), &dataGroup};
    QGroupBox cardGroup{tr("选择卡型"), this};
    QRadioButton m1Radio{QStringLiteral("M1"), &cardGroup};
    QRadioButton fm11rf32Radio{QStringLiteral("FM11RF32"), &cardGroup};
    QPushButton clearButton{tr("清卡"), this};
    QPushButton stopButton{tr("停止"), this};
    QPushButton exitButton{tr("退出"), this};
    QLabel statusText{this};

private:
    void layOut();
    void setStatus(const QString& text);
    // Authenticates and writes every sector; the status names the first failure.
    enum class Outcome { Cleared, Failed, CardGone };
    Outcome clearCard(const readerapi::Block& fill);

    const readerapi::Reader* reader_ = nullptr;
    bool running_ = false;
    bool busy_ = false;
    ui::DialogTimer timer_;
};

} // namespace engines
