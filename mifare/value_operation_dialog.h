// "Value Operation": works the value blocks of a MIFARE One card. Every
// action requests the card, authenticates the sector with the first key set
// and makes one value operation on the block chosen inside the sector.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace mifare {

class ValueOperationDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit ValueOperationDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    QGroupBox keyGroup{tr("Key"), this};
    QRadioButton keyARadio{tr("Key A"), &keyGroup};
    QRadioButton keyBRadio{tr("Key B"), &keyGroup};
    QLabel sectorLabel{tr("SectorNO"), this};
    QLineEdit sectorEdit{this};
    QLabel relativeLabel{tr("Relative Address"), this};
    QComboBox relativeCombo{this};
    QLabel addressNote{this};
    QPushButton initButton{tr("Initialize Value"), this};
    QLineEdit initEdit{this};
    QPushButton readButton{tr("Read Value"), this};
    QLineEdit readEdit{this};
    QPushButton decrementButton{tr("Decrement"), this};
    QLineEdit decrementEdit{this};
    QPushButton incrementButton{tr("Increment"), this};
    QLineEdit incrementEdit{this};
    QLabel statusText{this};
    QPushButton exitButton{tr("Exit"), this};

    int absoluteAddress() const { return address_; }

private:
    // The texts of one action.
    struct Action {
        const char* selectMessage;
        const char* authenticationMessage;
        const char* keyBlockMessage;
        const char* errorMessage;
        const char* successText;
    };
    void chooseRelativeBlock();
    // The steps every action shares; call makes its own library call.
    void run(const Action& action, const std::function<std::int16_t(std::uint8_t block)>& call);

    const readerapi::Reader* reader_ = nullptr;
    int keyRadio_ = 0; // the checked radio: 0 key A, 1 key B
    int sector_ = 1;
    int startValue_ = 1000;
    int valueRead_ = 0;
    int decrementAmount_ = 0;
    int incrementAmount_ = 0;
    int address_ = 0;
};

} // namespace mifare
