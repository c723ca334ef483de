#include "mifare/value_operation_dialog.h"

#include "common/sector_layout.h"
#include "session/key_kind.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace mifare {

namespace {

// The dialog works on a MIFARE One card.
constexpr common::SectorLayout kLayout = common::SectorLayout::of(common::CardType::MifareOne);
constexpr int kValueSectors = kLayout.sectorCount();
constexpr int kBlocks = common::SectorLayout::kSmallSectorBlocks;

} // namespace

ValueOperationDialog::ValueOperationDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("Value Operation"));
    setObjectName(QStringLiteral("valueOperationDialog"));
    keyGroup.setObjectName(QStringLiteral("keyGroup"));
    keyARadio.setObjectName(QStringLiteral("keyARadio"));
    keyBRadio.setObjectName(QStringLiteral("keyBRadio"));
    sectorEdit.setObjectName(QStringLiteral("sectorEdit"));
    sectorLabel.setBuddy(&sectorEdit);
    relativeCombo.setObjectName(QStringLiteral("relativeCombo"));
    relativeCombo.addItems(
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    relativeCombo.setCurrentIndex(-1);
    relativeLabel.setBuddy(&relativeCombo);
    addressNote.setObjectName(QStringLiteral("addressNote"));
    statusText.setObjectName(QStringLiteral("statusText"));
    exitButton.setObjectName(QStringLiteral("exitButton"));
    // Each button with the number it works with beside it.
    const std::tuple<QPushButton*, QLineEdit*, const char*, const char*> rows[] = {
        {&initButton, &initEdit, "initButton", "Start value"},
        {&readButton, &readEdit, "readButton", "Value read"},
        {&decrementButton, &decrementEdit, "decrementButton", "Amount to decrement"},
        {&incrementButton, &incrementEdit, "incrementButton", "Amount to increment"},
    };
    auto* grid = new QGridLayout(this);
    auto* keys = new QHBoxLayout(&keyGroup);
    keys->addWidget(&keyARadio);
    keys->addWidget(&keyBRadio);
    grid->addWidget(&keyGroup, 0, 0, 1, 2);
    grid->addWidget(&sectorLabel, 1, 0);
    grid->addWidget(&sectorEdit, 1, 1);
    grid->addWidget(&relativeLabel, 2, 0);
    grid->addWidget(&relativeCombo, 2, 1);
    grid->addWidget(&addressNote, 3, 0, 1, 2);
    int row = 4;
    for (const auto& [button, edit, name, accessibleName] : rows) {
        button->setObjectName(QString::fromLatin1(name));
        edit->setObjectName(
            QString::fromLatin1(name).replace(QStringLiteral("Button"), QStringLiteral("Edit")));
        edit->setAccessibleName(QString::fromLatin1(accessibleName));
        grid->addWidget(button, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(&statusText, row, 0, 1, 2);
    grid->addWidget(&exitButton, row + 1, 1);
    addressNote.setMinimumWidth(
        addressNote.fontMetrics().horizontalAdvance(QStringLiteral("Absolute Address:255")));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The form's order: the key, then sector, start value, value read and the
    // amounts beside "Decrement" and "Increment".
    form().bindRadio({&keyARadio, &keyBRadio}, keyRadio_);
    form().bindInt(sectorEdit, sector_);
    form().bindInt(initEdit, startValue_);
    form().bindInt(readEdit, valueRead_);
    form().bindInt(decrementEdit, decrementAmount_);
    form().bindInt(incrementEdit, incrementAmount_);

    connect(&relativeCombo, &QComboBox::currentIndexChanged, this,
            &ValueOperationDialog::chooseRelativeBlock);
    connect(&readButton, &QPushButton::clicked, this, [this] {
        run({"Please select relative BlcokNO!", "Authentication Error! ",
             "This Block stores the Key,can't read value!", "Read Error!", "Read OK!"},
            [this](std::uint8_t block) {
                const auto value = reader_->readValue(block);
                if (value) valueRead_ = *value;
                return value.status();
            });
    });
    connect(&initButton, &QPushButton::clicked, this, [this] {
        run({"Please select relative BlcokNO!", "Authentication Error!",
             "This block stores the Key,can't initialize!", "Initialize value Error!",
             "Initialize value OK!"},
            [this](std::uint8_t block) { return reader_->initValue(block, startValue_); });
    });
    // Each amount button runs the operation its label names.
    connect(&decrementButton, &QPushButton::clicked, this, [this] {
        run({"Please select relative BlockNO!", "Authentication Error!",
             "This block stores the Key,can't decrement!", "Decrement Error!", "Decrement OK!"},
            [this](std::uint8_t block) { return reader_->decrement(block, decrementAmount_); });
    });
    connect(&incrementButton, &QPushButton::clicked, this, [this] {
        run({"Please select relative BlcokNO!", "Authentication Error!",
             "This Block stores the Key,can't increment!", "Increment Error!", "Increment OK!"},
            [this](std::uint8_t block) { return reader_->increment(block, incrementAmount_); });
    });
    connect(&exitButton, &QPushButton::clicked, this, &ValueOperationDialog::reject);
    ui::nameControls(*this);
}

void ValueOperationDialog::chooseRelativeBlock() {
    takeIn();
    if (relativeCombo.currentIndex() < 0) {
        ui::appNotice(QString::fromLatin1("Please select relative BlcokNO!"));
    } else {
        // Worked out only here: a sector changed later keeps this address.
        address_ = relativeCombo.currentIndex() + kBlocks * sector_;
        addressNote.setText(QString::asprintf("Absolute Address:%2d", address_));
    }
    showMembers();
}

void ValueOperationDialog::run(const Action& action, const std::function<std::int16_t(std::uint8_t)>& call) {
    takeIn();
    const std::uint8_t keyMode =
        readerapi::keyMode(0, session::keyKindOfRadio(keyRadio_)); // the first key set
    const auto finish = [this](const char* message) {
        if (message) ui::appNotice(QString::fromLatin1(message));
        showMembers();
    };
    if (!reader_->card(readerapi::RequestMode::IdleOnly)) return finish("Find card Error!");
    if (sector_ < 0 || sector_ >= kValueSectors) return finish("Please input an integer range from 0 to 15!");
    if (relativeCombo.currentIndex() < 0) return finish(action.selectMessage);
    if (reader_->authenticate(keyMode, static_cast<std::uint8_t>(sector_)) != 0) {
        statusText.clear();
        return finish(action.authenticationMessage);
    }
    if (address_ % kBlocks == kBlocks - 1) return finish(action.keyBlockMessage);
    if (call(static_cast<std::uint8_t>(address_)) != 0) {
        statusText.clear();
        return finish(action.errorMessage);
    }
    statusText.setText(QString::fromLatin1(action.successText));
    finish(nullptr);
}

} // namespace mifare
