#include "keys/load_key_dialog_base.h"

#include "keys/key_file.h"
#include "session/key_kind.h"
#include "ui/accessibility.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace keys {

namespace {

ui::FileRequest keyFileRequest(ui::FileRequest::Mode mode) {
    return {mode, QStringLiteral("*.key"), QStringLiteral("key")};
}

} // namespace

LoadKeyDialogBase::LoadKeyDialogBase(QWidget* parent, const Variant& variant)
    : CDialog(parent), variant_(variant) {
    setWindowTitle(tr("Load Device Key"));
    setObjectName(QString::fromLatin1(variant.objectName));

    keyARadio.setObjectName(QStringLiteral("keyARadio"));
    keyBRadio.setObjectName(QStringLiteral("keyBRadio"));
    keyList.setObjectName(QStringLiteral("keyList"));
    keyList.setAccessibleName(tr("Sector keys"));
    keyList.setSelectionMode(QAbstractItemView::MultiSelection);
    keyList.setUniformItemSizes(true);
    labelList.setObjectName(QStringLiteral("labelList"));
    labelList.setAccessibleName(tr("Sectors"));
    labelList.setUniformItemSizes(true);
    labelList.setEnabled(false);
    // The labels follow the key rows: they scroll with the key list, not on their own.
    labelList.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(keyList.verticalScrollBar(), &QScrollBar::valueChanged, labelList.verticalScrollBar(),
            &QScrollBar::setValue);

    keySetCombo.setObjectName(QStringLiteral("keySetCombo"));
    keySetCombo.setAccessibleName(tr("Key set"));
    keySetCombo.addItems(variant.keySetNames);
    if (!variant.chooseKeySet) {
        keySetCombo.hide();
        keySetCombo.setEnabled(false);
    }
    keyEdit.setObjectName(QStringLiteral("keyEdit"));
    keyEdit.setAccessibleName(tr("Key"));
    keyEdit.setMaxLength(SectorKeyTable::kKeyLength);
    ui::makeUpperCase(keyEdit);
    openButton.setObjectName(QStringLiteral("openButton"));
    saveButton.setObjectName(QStringLiteral("saveButton"));
    downloadButton.setObjectName(QStringLiteral("downloadButton"));
    downloadButton.setDefault(true);
    exitButton.setObjectName(QStringLiteral("exitButton"));
    modifyButton.setObjectName(QStringLiteral("modifyButton"));
    fastGroup.setObjectName(QStringLiteral("fastGroup"));
    for (std::size_t i = 0; i < kQuickKeys.size(); ++i) {
        quickButtons[i] = new QPushButton(QString::fromLatin1(kQuickKeys[i].label), &fastGroup);
        quickButtons[i]->setObjectName(QStringLiteral("quickButton%1").arg(i + 1));
        connect(quickButtons[i], &QPushButton::clicked, this, [this, i] { fillWith(kQuickKeys[i]); });
    }

    form().bindRadio({&keyARadio, &keyBRadio}, keyTypeIndex_);
    form().bindComboIndex(keySetCombo, keySet_);

    connect(&openButton, &QPushButton::clicked, this, &LoadKeyDialogBase::openKeyFile);
    connect(&saveButton, &QPushButton::clicked, this, &LoadKeyDialogBase::saveKeyFile);
    connect(&modifyButton, &QPushButton::clicked, this, &LoadKeyDialogBase::modifySelection);
    connect(&downloadButton, &QPushButton::clicked, this, &LoadKeyDialogBase::download);
    connect(&exitButton, &QPushButton::clicked, this, &LoadKeyDialogBase::reject);

    layOut(variant.note);
    ui::nameControls(*this);
}

void LoadKeyDialogBase::layOut(const char* note) {
    auto* grid = new QGridLayout(this);
    auto* keyType = new QHBoxLayout;
    keyType->addWidget(&keyARadio);
    keyType->addWidget(&keyBRadio);
    keyType->addStretch();
    grid->addLayout(keyType, 0, 0, 1, 2);
    grid->addWidget(&keySetCombo, 0, 2);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    lists->addWidget(&labelList);
    lists->addWidget(&keyList);
    const int digitWidth = fontMetrics().horizontalAdvance(QStringLiteral("00"));
    labelList.setFixedWidth(digitWidth + 2 * labelList.frameWidth() + 10);
    keyList.setMinimumWidth(fontMetrics().horizontalAdvance(SectorKeyTable::factoryKey()) + 48);
    keyList.setMinimumHeight(fontMetrics().height() * 16);
    grid->addLayout(lists, 1, 0, 6, 2);

    auto* fast = new QVBoxLayout(&fastGroup);
    for (QPushButton* button : quickButtons)
        fast->addWidget(button);

    grid->addWidget(&openButton, 1, 2);
    grid->addWidget(&saveButton, 2, 2);
    grid->addWidget(&downloadButton, 3, 2);
    grid->addWidget(&fastGroup, 4, 2);
    grid->addWidget(&exitButton, 6, 2);
    grid->addWidget(&keyEdit, 7, 0, 1, 2);
    grid->addWidget(&modifyButton, 7, 2);
    if (note) {
        note_ = new QLabel(QString::fromLatin1(note), this);
        note_->setObjectName(QStringLiteral("noteLabel"));
        grid->addWidget(note_, 8, 0, 1, 3);
    }
    grid->addWidget(&passBar, 9, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void LoadKeyDialogBase::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    cardType_ = session.cardType;
    keyType_ = session.keyType;
    keySet_ = variant_.chooseKeySet ? session.keySet : 0;
    keyFileName_ = session.keyFileName;
    keys_ = session.sectorKeys;
    rows_ = variant_.fixedRows ? variant_.fixedRows : SectorKeyTable::visibleRows(cardType_);
}

void LoadKeyDialogBase::giveBack(session::ReaderSession& session) {
    session.keyType = keyType_;
    session.keySet = keySet_;
    session.keyFileName = keyFileName_;
    // Only the rows this dialog showed; the others keep what they held.
    session.sectorKeys.assignFirst(keys_.first(rows_));
}

void LoadKeyDialogBase::initDialog() {
    keyTypeIndex_ = session::radioOf(session::keyKindOfType(keyType_));
    labelList.clear();
    for (int row = 0; row < rows_; ++row)
        labelList.addItem(QString::asprintf(variant_.labelFormat, row));
    showRows();
    CDialog::initDialog();
}

void LoadKeyDialogBase::showRows() {
    keyList.clear();
    for (const QString& key : keys_.first(rows_))
        keyList.addItem(key);
    keyEdit.setText(keys_.entry(0));
}

void LoadKeyDialogBase::fillWith(const QuickKey& quick) {
    if (passRunning()) return; // F7-F9 too: the keys stay as the download found them
    keys_.fill(QString::fromLatin1(quick.key), rows_);
    showRows();
}

void LoadKeyDialogBase::openKeyFile() {
    const auto path = ui::chooseFile(this, keyFileRequest(ui::FileRequest::Mode::Open));
    if (!path) return;
    const KeyFileRead read = readKeyFile(*path, rows_);
    switch (read.outcome) {
    case KeyFileRead::Outcome::CannotOpen:
        return;
    case KeyFileRead::Outcome::TooShort:
        ui::informationBox(this, tr("The key file is too short: %1 keys need %2 bytes.")
                                     .arg(rows_)
                                     .arg(rows_ * SectorKeyTable::kKeyLength));
        return;
    case KeyFileRead::Outcome::Read:
        keys_.assignFirst(read.entries);
        showRows();
        keyFileName_ = *path;
        return;
    }
}

void LoadKeyDialogBase::saveKeyFile() {
    const auto path = ui::chooseFile(this, keyFileRequest(ui::FileRequest::Mode::Save));
    if (!path) return;
    // The rows as shown (the working copy) are saved, downloaded or not.
    if (writeKeyFile(*path, keys_.first(rows_))) keyFileName_ = *path;
}

void LoadKeyDialogBase::modifySelection() {
    const QString key = keyEdit.text();
    if (key.size() != SectorKeyTable::kKeyLength) {
        ui::informationBox(this, QString::fromLatin1(variant_.lengthMessage));
        return;
    }
    std::vector<int> selected;
    for (int row = 0; row < keyList.count(); ++row)
        if (keyList.item(row)->isSelected()) selected.push_back(row);
    if (selected.empty()) {
        ui::informationBox(this, tr("Please select the row that you want to modify!"));
        return;
    }
    keys_.replace(selected, key);
    for (int row : selected) {
        keyList.item(row)->setText(key);
        keyList.item(row)->setSelected(false);
    }
}

void LoadKeyDialogBase::download() {
    takeIn();
    keyType_ = session::keyTypeOf(keyARadio.isChecked() ? readerapi::KeyKind::A : readerapi::KeyKind::B);
    if (!variant_.chooseKeySet || keySet_ < 0) keySet_ = 0;
    const std::uint8_t mode = readerapi::keyMode(keySet_, session::keyKindOfType(keyType_));
    // FM11RF32 keys stay in the program: the authentication passes them along.
    const bool toReader = cardType_ != common::CardType::Fm11rf32;
    if (toReader) {
        ui::LongPass pass(*this, passBar, rows_);
        for (int row = 0; row < rows_; ++row) {
            const QString& key = keys_.entry(row); // the rows show the working copy
            if (reader_->loadKey(mode, static_cast<std::uint8_t>(row), key.toLatin1().toStdString()) != 0) {
                ui::informationBox(this, tr("Download Key Error!"));
                return;
            }
            pass.stepDone(row + 1);
        }
    }
    ui::informationBox(this, tr("Download Key OK!"));
    done(Accepted);
}

} // namespace keys
