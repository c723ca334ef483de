// "Automatic Test": a soak test for a reader and a stack of cards. Every
// second it looks for a card, authenticates each sector and reads each block,
// and counts the card good or faulty. The dump of the last card stays in the
// list. It never writes to a card.
#pragma once

#include "engines/results_window.h"
#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/dialog_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>
#include <functional>

namespace engines {

class AutoTestDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit AutoTestDialog(QWidget* parent = nullptr);

    // Nothing goes back to the session.
    void takeFrom(const session::ReaderSession& session);
    void giveBack(session::ReaderSession&) {}
    void initDialog() override;

    // What one tick of the timer does; a tick that comes while another is
    // working on a card only takes the options in.
    void tick();
    bool timerRunning() const { return timer_.isActive(); }
    int goodCount() const { return good_; }
    int faultCount() const { return fault_; }
    // The cards counted, pass by pass, and their chart window.
    const ResultsChart& chart() const { return chart_; }
    // The computer's clock; tests put theirs.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    QPushButton startButton{tr("Start Test(&B)"), this};
    QPushButton stopButton{tr("Stop Test(&S)"), this};
    QPushButton exitButton{tr("Exit Test(&E)"), this};
    QLabel keySetLabel{tr("Key Mode:"), this};
    QComboBox keySetCombo{this};
    QRadioButton keyARadio{tr("Key A"), this};
    QRadioButton keyBRadio{tr("Key B"), this};
    QLabel goodLabel{tr("Eligible Card："), this};
    QLineEdit goodEdit{this};
    QLabel faultLabel{tr("Fault Card："), this};
    QLineEdit faultEdit{this};
    QLabel serialLabel{tr("Card SN："), this};
    QLabel serialText{this};
    QListWidget dumpList{this};
    QCheckBox beepBox{tr("Beep"), this};
    QCheckBox countShowBox{tr("Count Show"), this};
    QCheckBox haltModeBox{tr("HALT Mode"), this};
    QPushButton chartButton{tr("&Chart..."), this};

private:
    void layOut();
    void start();
    void stop();
    // Step 1 of a tick: the options from the controls.
    void takeOptions();
    std::uint8_t keyMode() const;
    readerapi::RequestMode requestMode() const {
        return haltMode_ != 0 ? readerapi::RequestMode::IdleOnly : readerapi::RequestMode::All;
    }
    // Every sector of the card in the field; false at the first failure.
    bool readCard();
    bool readSectors();
    bool readOtherCard();
    void addLine(int block, const QString& digits);
    void countGood();
    void countFault();

    const readerapi::Reader* reader_ = nullptr;
    common::CardType cardType_ = common::CardType::MifareOne;
    std::uint8_t keyType_ = 1; // 1 key A, 0 key B
    int keyTypeIndex_ = 0;     // the checked radio: 0 key A, 1 key B
    int keySet_ = 0;
    session::SectorKeyTable keys_; // FM11RF32 only: the key goes with each authentication
    bool busy_ = false;
    int good_ = 0;
    int fault_ = 0;
    std::uint32_t serial_ = 0;
    int haltMode_ = 0;
    QString goodText_;
    QString faultText_;
    ui::DialogTimer timer_;
    ResultsChart chart_;
};

} // namespace engines
