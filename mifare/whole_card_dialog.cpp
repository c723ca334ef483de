#include "mifare/whole_card_dialog.h"

#include "cardrules/block_rules.h"
#include "session/key_kind.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mifare {

namespace {

constexpr std::uint16_t kBeep10ms = 10;
constexpr int kTrailerRow = 3;

std::uint8_t blockOf(int sector, int row) {
    return static_cast<std::uint8_t>(WholeCardDialog::kBlocksPerSector * sector + row);
}

} // namespace

WholeCardDialog::WholeCardDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("M1 Read and Write"));
    setObjectName(QStringLiteral("wholeCardDialog"));
    for (int s = 0; s < kSectors; ++s) {
        sectorBoxes[s] = new QCheckBox(QString::number(s), this);
        sectorBoxes[s]->setObjectName(QStringLiteral("sectorBox%1").arg(s));
        lists[s] = new QListWidget(this);
        lists[s]->setObjectName(QStringLiteral("sectorList%1").arg(s));
        lists[s]->setSelectionMode(QAbstractItemView::SingleSelection);
        connect(lists[s], &QListWidget::itemSelectionChanged, this, [this, s] { rowSelected(s); });
    }
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&allButton, "allButton"},
                                {&noneButton, "noneButton"},
                                {&readButton, "readButton"},
                                {&keyGroup, "keyGroup"},
                                {&keyARadio, "keyARadio"},
                                {&keyBRadio, "keyBRadio"},
                                {&dataEdit, "dataEdit"},
                                {&writeButton, "writeButton"},
                                {&patternGroup, "patternGroup"},
                                {&zeroRadio, "zeroRadio"},
                                {&ffRadio, "ffRadio"},
                                {&clearButton, "clearButton"},
                                {&exitButton, "exitButton"}})
        widget->setObjectName(QString::fromLatin1(name));
    dataEdit.setMaxLength(32);
    dataLabel.setBuddy(&dataEdit);
    layOut();

    form().bindRadio({&keyARadio, &keyBRadio}, keyRadio_);
    form().bindText(dataEdit, data_);
    form().bindRadio({&zeroRadio, &ffRadio}, pattern_);

    connect(&allButton, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : sectorBoxes)
            box->setChecked(true);
    });
    connect(&noneButton, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : sectorBoxes)
            box->setChecked(false);
    });
    connect(&readButton, &QPushButton::clicked, this, &WholeCardDialog::read);
    connect(&writeButton, &QPushButton::clicked, this, &WholeCardDialog::write);
    connect(&clearButton, &QPushButton::clicked, this, &WholeCardDialog::clear);
    connect(&exitButton, &QPushButton::clicked, this, &WholeCardDialog::reject);
    ui::nameControls(*this);
}

void WholeCardDialog::layOut() {
    auto* top = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : sectorBoxes)
        boxes->addWidget(box);
    boxes->addStretch();
    for (QPushButton* button : {&allButton, &noneButton, &readButton})
        boxes->addWidget(button);
    auto* keys = new QHBoxLayout(&keyGroup);
    keys->addWidget(&keyARadio);
    keys->addWidget(&keyBRadio);
    boxes->addWidget(&keyGroup);
    top->addLayout(boxes);

    auto* grid = new QGridLayout;
    const int rowWidth = fontMetrics().horizontalAdvance(QString(32, u'D')) + 16;
    const int listHeight = fontMetrics().height() * 4 + 12;
    for (int s = 0; s < kSectors; ++s) {
        auto* caption = new QLabel(tr("Sector %1").arg(s), this);
        caption->setBuddy(lists[s]);
        lists[s]->setFixedSize(rowWidth, listHeight);
        lists[s]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lists[s]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->addWidget(caption, 2 * (s / 4), s % 4);
        grid->addWidget(lists[s], 2 * (s / 4) + 1, s % 4);
    }
    top->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(&dataLabel);
    bottom->addWidget(&dataEdit, 1);
    bottom->addWidget(&writeButton);
    auto* pattern = new QHBoxLayout(&patternGroup);
    pattern->addWidget(&zeroRadio);
    pattern->addWidget(&ffRadio);
    bottom->addWidget(&patternGroup);
    bottom->addWidget(&clearButton);
    bottom->addWidget(&exitButton);
    top->addLayout(bottom);
    top->addWidget(&passBar);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

std::uint8_t WholeCardDialog::keyMode() const {
    return readerapi::keyMode(0, keyBRadio.isChecked() ? readerapi::KeyKind::B
                                                       : readerapi::KeyKind::A); // the first key set
}

bool WholeCardDialog::anyTicked() const {
    return std::ranges::any_of(sectorBoxes, [](const QCheckBox* box) { return box->isChecked(); });
}

bool WholeCardDialog::readInto(int sector, int block) {
    const auto digits = reader_->readHex(static_cast<std::uint8_t>(block));
    if (!digits) return false;
    lists[sector]->addItem(QString::fromStdString(*digits));
    return true;
}

void WholeCardDialog::beep() {
    reader_->beep(kBeep10ms);
}

void WholeCardDialog::rowSelected(int sector) {
    if (lists[sector]->selectedItems().isEmpty()) return;
    dataEdit.setText(lists[sector]->selectedItems().front()->text());
    chosen_ = sector;
    for (int s = 0; s < kSectors; ++s) {
        if (s == sector) continue;
        const QSignalBlocker quiet(lists[s]);
        lists[s]->clearSelection();
    }
}

void WholeCardDialog::read() {
    for (QListWidget* list : lists)
        list->clear();
    if (!anyTicked()) return ui::appNotice(tr("Please select sector!"));
    const std::uint8_t mode = keyMode();
    ui::LongPass pass(*this, passBar, kSectors);
    for (int s = 0; s < kSectors; ++s) {
        pass.stepDone(s);
        // A card request for every sector, ticked or not.
        if (!reader_->card(readerapi::RequestMode::IdleOnly)) return ui::appNotice(tr("Find card Error!"));
        if (!sectorBoxes[s]->isChecked()) continue;
        if (reader_->authenticate(mode, static_cast<std::uint8_t>(s)) != 0) {
            ui::appNotice(tr("Verify Key of Sector%1 Error").arg(s));
            continue;
        }
        for (int k = 0; k < kBlocksPerSector; ++k)
            if (!readInto(s, blockOf(s, k))) return ui::appNotice(tr("Read Block%1 Error!").arg(k));
    }
    pass.stepDone(kSectors);
    beep();
}

void WholeCardDialog::write() {
    if (!chosen_) return ui::appNotice(tr("Please select the block to write!"));
    takeIn();
    if (data_.size() != 32) return ui::appNotice(tr("Length must be 32!"));
    const int s = *chosen_;
    const auto selected = lists[s]->selectedItems();
    const int row = selected.isEmpty() ? -1 : lists[s]->row(selected.front());
    // Malformed access bits would lock the sector on the card for good.
    if (row == kTrailerRow && cardrules::hasMalformedAccessBits(data_)) {
        ui::windowMessageBox(this, cardrules::malformedAccessBitsMessage(), tr("Warning"), ui::Buttons::Ok,
                             ui::Icon::Exclamation);
        return;
    }
    ui::LongPass pass(*this, passBar, 1);
    reader_->card(readerapi::RequestMode::IdleOnly); // its status is not looked at: the authentication tells
    if (reader_->authenticate(keyMode(), static_cast<std::uint8_t>(s)) != 0)
        return ui::appNotice(tr("Verify Key of Sector%1 Error").arg(s));
    if (row < 0) return ui::appNotice(tr("Please select the block to write!"));
    if (row == kTrailerRow &&
        ui::windowMessageBox(this,
                             QStringLiteral("The Block that you want to write stores the Key,sure to write?"),
                             tr("Warning"), ui::Buttons::OkCancel, ui::Icon::Exclamation) != ui::Answer::Ok)
        return;
    // Access bits that freeze the sector are never undone: asked once more.
    if (row == kTrailerRow && cardrules::freezesSector(data_) &&
        ui::windowMessageBox(this,
                             cardrules::freezesSectorMessage() + QStringLiteral(" Write it all the same?"),
                             tr("Warning"), ui::Buttons::OkCancel, ui::Icon::Exclamation) != ui::Answer::Ok)
        return;
    if (reader_->writeHex(blockOf(s, row), data_.toLatin1().toStdString()) != 0)
        return ui::appNotice(tr("Write Error!"));
    lists[s]->clear();
    for (int k = 0; k < kBlocksPerSector; ++k)
        if (!readInto(s, blockOf(s, k))) return ui::appNotice(tr("Read Error!"));
    pass.stepDone(1);
}

void WholeCardDialog::clear() {
    takeIn();
    readerapi::Block pattern{};
    pattern.fill(pattern_ == 1 ? 0xFF : 0x00);
    if (!anyTicked()) return ui::appNotice(tr("Please select sector!"));
    const std::uint8_t mode = keyMode();
    ui::LongPass pass(*this, passBar, kSectors);

    // Sector 0: the manufacturer block and the trailer are only read back.
    if (sectorBoxes[0]->isChecked()) {
        lists[0]->clear();
        if (!reader_->card(readerapi::RequestMode::IdleOnly)) return ui::appNotice(tr("Find card Error!"));
        if (reader_->authenticate(mode, 0) != 0) return ui::appNotice(tr("Verify key of Sector0 error!"));
        for (int k : {1, 2})
            if (reader_->write(blockOf(0, k), pattern) != 0)
                return ui::appNotice(tr("写0区%1块失败!").arg(k));
        for (int k = 0; k < kBlocksPerSector; ++k)
            if (!readInto(0, blockOf(0, k))) return ui::appNotice(tr("读0区%1块失败!").arg(k));
    }
    for (int s = 1; s < kSectors; ++s) {
        pass.stepDone(s);
        lists[s]->clear();
        if (!reader_->card(readerapi::RequestMode::IdleOnly)) return ui::appNotice(tr("Find card Error!"));
        if (!sectorBoxes[s]->isChecked()) continue;
        if (reader_->authenticate(mode, static_cast<std::uint8_t>(s)) != 0) {
            ui::appNotice(tr("Verify Key of Sector%1 Error!").arg(s));
            continue;
        }
        for (int k = 0; k < kBlocksPerSector; ++k) {
            // The trailer is only read back.
            if (k != kTrailerRow && reader_->write(blockOf(s, k), pattern) != 0)
                return ui::appNotice(tr("写块%1失败!").arg(k));
            if (!readInto(s, blockOf(s, k))) return ui::appNotice(tr("读块%1失败!").arg(k));
        }
    }
    pass.stepDone(kSectors);
    ui::appNotice(tr("Clear card Success!"));
    beep();
}

} // namespace mifare
