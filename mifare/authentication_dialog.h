// "Authentication": finds the card on the reader and authenticates one
// sector with key A or key B of a key set, using the keys stored in the
// reader, or for FM11RF32 the session's key of the sector.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

namespace mifare {

class AuthenticationDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit AuthenticationDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session);
    // The sector tried; the card's serial number is for the status bar.
    void giveBack(session::ReaderSession& session);
    void initDialog() override;

    std::uint32_t serial() const { return serial_; }

    QRadioButton keyARadio{tr("Key A"), this};
    QRadioButton keyBRadio{tr("Key B"), this};
    QLabel keySetLabel{tr("Key Mode"), this};
    QComboBox keySetCombo{this};
    QLabel sectorLabel{tr("Sector NO"), this};
    QLineEdit sectorEdit{this};
    QLabel rangeNote{this};
    QPushButton authButton{tr("Authentication(&A)"), this};
    QPushButton exitButton{tr("Exit(&E)"), this};

private:
    void authenticate();

    const readerapi::Reader* reader_ = nullptr;
    common::CardType cardType_ = common::CardType::MifareOne;
    std::uint8_t keyType_ = 1;
    int keySet_ = 0;
    int sector_ = 0;
    session::SectorKeyTable keys_;
    std::uint32_t serial_ = 0;
};

} // namespace mifare
