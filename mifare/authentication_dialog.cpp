#include "mifare/authentication_dialog.h"

#include "common/sector_layout.h"
#include "session/key_kind.h"
#include "ui/accessibility.h"
#include "ui/integer_text.h"
#include "ui/message_boxes.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace mifare {

namespace {

constexpr int kSectorDigits = 2;

QString rangeText(common::CardType type) {
    switch (type) {
    case common::CardType::MifareOne:
        return QStringLiteral("SectorNO range 0-15");
    case common::CardType::MifareS70:
        return QStringLiteral("SectorNo range 0-39");
    case common::CardType::Fm11rf32:
        return QStringLiteral("SectorNo range 0-63");
    default:
        return QStringLiteral("SectorNo range 0-0");
    }
}

// Only the S70 and FM11RF32 are bound to the first key set.
bool firstKeySetOnly(common::CardType type) {
    return type == common::CardType::MifareS70 || type == common::CardType::Fm11rf32;
}

} // namespace

AuthenticationDialog::AuthenticationDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("Authentication"));
    setObjectName(QStringLiteral("authenticationDialog"));
    keyARadio.setObjectName(QStringLiteral("keyARadio"));
    keyBRadio.setObjectName(QStringLiteral("keyBRadio"));
    keySetCombo.setObjectName(QStringLiteral("keySetCombo"));
    keySetCombo.addItems({tr("Key Mode1"), tr("Key Mode2"), tr("Key Mode3")});
    keySetLabel.setBuddy(&keySetCombo);
    sectorEdit.setObjectName(QStringLiteral("sectorEdit"));
    sectorEdit.setMaxLength(kSectorDigits);
    sectorLabel.setBuddy(&sectorEdit);
    rangeNote.setObjectName(QStringLiteral("rangeNote"));
    authButton.setObjectName(QStringLiteral("authButton"));
    authButton.setDefault(true);
    exitButton.setObjectName(QStringLiteral("exitButton"));

    auto* grid = new QGridLayout(this);
    auto* keyType = new QHBoxLayout;
    keyType->addWidget(&keyARadio);
    keyType->addWidget(&keyBRadio);
    grid->addLayout(keyType, 0, 0, 1, 2);
    grid->addWidget(&keySetLabel, 1, 0);
    grid->addWidget(&keySetCombo, 1, 1);
    grid->addWidget(&sectorLabel, 2, 0);
    grid->addWidget(&sectorEdit, 2, 1);
    grid->addWidget(&rangeNote, 3, 0, 1, 2);
    grid->addWidget(&authButton, 0, 2);
    grid->addWidget(&exitButton, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(&authButton, &QPushButton::clicked, this, &AuthenticationDialog::authenticate);
    connect(&exitButton, &QPushButton::clicked, this, &AuthenticationDialog::reject);
    ui::nameControls(*this);
}

void AuthenticationDialog::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    cardType_ = session.cardType;
    keyType_ = session.keyType;
    keySet_ = session.keySet;
    sector_ = session.sectorNo;
    // Only FM11RF32 cards take their key from the program.
    if (cardType_ == common::CardType::Fm11rf32) keys_ = session.sectorKeys;
}

void AuthenticationDialog::giveBack(session::ReaderSession& session) {
    session.sectorNo = sector_;
}

void AuthenticationDialog::initDialog() {
    (session::keyKindOfType(keyType_) == readerapi::KeyKind::A ? keyARadio : keyBRadio).setChecked(true);
    keySetCombo.setCurrentIndex(keySet_);
    rangeNote.setText(rangeText(cardType_));
    if (firstKeySetOnly(cardType_)) {
        keySetCombo.setCurrentIndex(0);
        keySetCombo.setEnabled(false);
    }
    sectorEdit.setText(QString::number(sector_));
    CDialog::initDialog();
}

void AuthenticationDialog::authenticate() {
    const int keySet = std::max(keySetCombo.currentIndex(), 0);
    const auto keyMode =
        readerapi::keyMode(keySet, keyARadio.isChecked() ? readerapi::KeyKind::A : readerapi::KeyKind::B);
    const int sector = ui::leadingInt(sectorEdit.text());
    const common::SectorLayout layout = common::SectorLayout::of(cardType_);
    if (layout.sectorCount() > 0 && !layout.hasSector(sector)) {
        ui::informationBox(this, tr("SectorNo overflow"));
        return;
    }
    const auto card = reader_->card(readerapi::RequestMode::IdleOnly);
    if (!card) {
        serial_ = 0;
        ui::informationBox(this, tr("Find card Error!"));
        return;
    }
    serial_ = *card;
    sector_ = sector;

    std::int16_t status = 0;
    if (cardType_ == common::CardType::Fm11rf32) {
        // The key goes with the call, addressed by the sector's trailer.
        const QString key = keys_.entry(sector).left(session::SectorKeyTable::kKeyLength);
        status = reader_->authenticateWithKey(keyMode, static_cast<std::uint8_t>(layout.trailer(sector)),
                                              key.toLatin1().toStdString());
    } else {
        status = reader_->authenticate(keyMode, static_cast<std::uint8_t>(sector));
    }
    ui::informationBox(this, status == 0 ? tr("Authentication OK!") : tr("Authentication Error!"));
    // A refused key ends the dialog too: the sector and the card are known.
    done(Accepted);
}

} // namespace mifare
