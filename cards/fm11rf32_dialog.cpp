/*
 * Reads and writes one sector of an FM11RF32 card at a time. verify requests a card with the
 * chosen mode and authenticates the sector's last block with the typed key as key A or B. read
 * fills the list with the sector's blocks, one hex line each. Choosing a line copies it into the
 * write field, and write sends that field to the chosen block, then reads the sector again. read
 * and write make no card request of their own, and after each button action the members are shown
 * again.
 */
#include "cards/fm11rf32_dialog.h"

#include "readerapi/key_mode.h"
#include "session/sector_key_table.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace cards {

Fm11rf32Dialog::Fm11rf32Dialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("FM11RF32卡读操作"));
    setObjectName(QStringLiteral("fm11rf32Dialog"));
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&keyGroup, "keyGroup"},
                                {&keyARadio, "keyARadio"},
                                {&keyBRadio, "keyBRadio"},
                                {&modeGroup, "modeGroup"},
                                {&idleBox, "idleBox"},
                                {&allBox, "allBox"},
                                {&keyEdit, "keyEdit"},
                                {&sectorEdit, "sectorEdit"},
                                {&sectorNote, "sectorNote"},
                                {&verifyButton, "verifyButton"},
                                {&readButton, "readButton"},
                                {&blockList, "blockList"},
                                {&writeButton, "writeButton"},
                                {&writeEdit, "writeEdit"},
                                {&exitButton, "exitButton"}})
        widget->setObjectName(QString::fromLatin1(name));
    // The typed key is capped at kKeyLength characters, and the write data at one block's 32
    // digits.
    keyEdit.setMaxLength(kKeyLength);
    keyEdit.setAccessibleName(tr("密码"));
    sectorLabel.setBuddy(&sectorEdit);
    writeEdit.setMaxLength(kBlockDigits);
    writeEdit.setAccessibleName(tr("写入的数据"));
    blockList.setAccessibleName(tr("扇区数据"));
    blockList.setSelectionMode(QAbstractItemView::SingleSelection);
    // Checking either request mode clears the other; the checked one stays checked when clicked.
    modeChoice_.setExclusive(true);
    modeChoice_.addButton(&idleBox);
    modeChoice_.addButton(&allBox);
    // Key A and the idle-only request mode are the defaults.
    keyARadio.setChecked(true);
    idleBox.setChecked(true);

    auto* top = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    auto* keys = new QHBoxLayout(&keyGroup);
    keys->addWidget(&keyARadio);
    keys->addWidget(&keyBRadio);
    auto* modes = new QHBoxLayout(&modeGroup);
    modes->addWidget(&idleBox);
    modes->addWidget(&allBox);
    choices->addWidget(&keyGroup);
    choices->addWidget(&modeGroup);
    top->addLayout(choices);

    auto* fields = new QGridLayout;
    fields->addWidget(&keyEdit, 0, 0);
    fields->addWidget(&verifyButton, 0, 1);
    auto* sector = new QHBoxLayout;
    sector->addWidget(&sectorLabel);
    sector->addWidget(&sectorEdit);
    sector->addWidget(&sectorNote);
    fields->addLayout(sector, 1, 0);
    fields->addWidget(&readButton, 1, 1);
    top->addLayout(fields);

    // Wide enough for a block's 32 digits without scrolling.
    const int digitsWidth = fontMetrics().horizontalAdvance(QString(kBlockDigits, u'D'));
    blockList.setMinimumWidth(digitsWidth + 24);
    // Tall enough for one line per block of a sector.
    blockList.setFixedHeight(fontMetrics().height() * kBlocksPerSector + 16);
    blockList.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->addWidget(&blockList);
    writeEdit.setMinimumWidth(digitsWidth + 16);
    auto* writeRow = new QHBoxLayout;
    writeRow->addWidget(&writeButton);
    writeRow->addWidget(&writeEdit, 1);
    top->addLayout(writeRow);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch();
    exitRow->addWidget(&exitButton);
    top->addLayout(exitRow);
    top->setSizeConstraint(QLayout::SetFixedSize);

    // takeIn fills sector_, writeData_ and key_ from these fields; the two text bindings carry the
    // same caps as the fields.
    form().bindInt(sectorEdit, sector_);
    form().bindText(writeEdit, writeData_, kBlockDigits);
    form().bindText(keyEdit, key_, kKeyLength);

    // After each action the members are shown again, a value the form refused included.
    for (auto [button, action] :
         {std::pair{&verifyButton, &Fm11rf32Dialog::verify}, std::pair{&readButton, &Fm11rf32Dialog::read},
          std::pair{&writeButton, &Fm11rf32Dialog::write}})
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            (this->*action)();
            showMembers();
        });
    // Every change of selection, including one to none, reaches lineChosen.
    connect(&blockList, &QListWidget::itemSelectionChanged, this, &Fm11rf32Dialog::lineChosen);
    connect(&exitButton, &QPushButton::clicked, this, &Fm11rf32Dialog::reject);
    // Enter in a field starts no reader action.
    setEnterInField(EnterInField::Nothing);
    ui::nameControls(*this);
}

void Fm11rf32Dialog::initDialog() {
    // key_ holds the factory key before the base initDialog runs.
    key_ = session::SectorKeyTable::factoryKey();
    CDialog::initDialog();
}

bool Fm11rf32Dialog::sectorInRange() {
    if (sector_ >= 0 && sector_ < kSectors) return true;
    ui::appNotice(tr("请输入一个0到63的整数！"));
    return false;
}

void Fm11rf32Dialog::verify() {
    takeIn();
    // The request mode is read after takeIn but before the sector check; a sector out of range
    // stops before any reader call.
    const auto requestMode =
        allBox.isChecked() ? readerapi::RequestMode::All : readerapi::RequestMode::IdleOnly;
    if (!sectorInRange()) return;
    const std::uint8_t keyMode =
        readerapi::keyMode(0, keyBRadio.isChecked() ? readerapi::KeyKind::B : readerapi::KeyKind::A);
    if (!reader_->card(requestMode)) {
        ui::appNotice(tr("寻卡失败"));
        return;
    }
    // Authentication targets the sector's last block, the same block write asks to confirm. The
    // key text is read from keyEdit itself, as Latin-1 bytes.
    const auto status = reader_->authenticateWithKey(keyMode, blockOf(kBlocksPerSector - 1),
                                                     keyEdit.text().toLatin1().toStdString());
    ui::appNotice(status == 0 ? tr("校验成功") : tr("校验失败"));
}

void Fm11rf32Dialog::read() {
    takeIn();
    // Past sector 63 the block numbers would no longer fit a byte.
    if (!sectorInRange()) return;
    readSector();
}

void Fm11rf32Dialog::readSector() {
    // Emptying the list is no choice of a line: the write field keeps its text.
    {
        const QSignalBlocker quiet(blockList);
        blockList.clear();
    }
    for (int i = 0; i < kBlocksPerSector; ++i) {
        const auto digits = reader_->readHex(blockOf(i));
        if (!digits) {
            // The notice counts blocks from 1: a failure on the third block shows 3, and the list
            // keeps the two lines already read.
            ui::appNotice(tr("读卡失败%1").arg(i + 1));
            return;
        }
        blockList.addItem(QString::fromStdString(*digits));
    }
}

void Fm11rf32Dialog::lineChosen() {
    const auto selected = blockList.selectedItems();
    // An emptied selection empties the write field too.
    writeEdit.setText(selected.isEmpty() ? QString() : selected.front()->text());
}

void Fm11rf32Dialog::write() {
    takeIn();
    // The data comes straight from writeEdit, not from writeData_.
    const QString text = writeEdit.text();
    const auto selected = blockList.selectedItems();
    if (selected.isEmpty()) {
        ui::appNotice(tr("请选择块!"));
        return;
    }
    // Rows are added in block order from 0, so a row number is the block's place in the sector.
    const int position = blockList.row(selected.front());
    if (!sectorInRange()) return;
    // A block is 16 bytes: a shorter text would leave the library to guess the rest.
    if (text.size() != kBlockDigits) {
        ui::appNotice(tr("数据长度必须为32"));
        return;
    }
    // The last block of the sector needs confirmation; cancelling writes nothing.
    if (position == kBlocksPerSector - 1 &&
        ui::windowMessageBox(this, tr("所要写入的块是密码块,是否确定写入?"), tr("警告"),
                             ui::Buttons::OkCancel, ui::Icon::Exclamation) != ui::Answer::Ok)
        return;
    if (reader_->writeHex(blockOf(position), text.toLatin1().toStdString()) != 0) {
        ui::appNotice(tr("写卡失败!"));
        return;
    }
    // After a write the sector is read again. The write field keeps its text, since the list is
    // emptied with signals blocked.
    readSector();
}

} // namespace cards
