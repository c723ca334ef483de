#include "engines/auto_test_dialog.h"

#include "common/sector_layout.h"
#include "session/key_kind.h"
#include "session/key_sets.h"
#include "session/reader_text.h"
#include "ui/accessibility.h"
#include "ui/pump.h"
#include "ui/toggle_actions.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace engines {

namespace {

using common::CardType;

constexpr int kTickMs = 1000;
constexpr std::uint16_t kBeep10ms = 10;
constexpr int kBlockDigits = 32;
// Cards without a sector layout: six reads from address 0, each shown as two
// lines of eight digits.
constexpr int kOtherReads = 6;
constexpr int kOtherHalfDigits = 8;
constexpr int kDumpLines = 20;

// The S70 reads 256 blocks: pumping after each would make a pass crawl, so it
// pumps only after each large sector.
bool pumpsEveryLine(CardType type) {
    return type != CardType::MifareS70;
}

bool hasSectorPlan(CardType type) {
    return type == CardType::MifareOne || type == CardType::MifareS70 || type == CardType::Fm11rf32;
}

QString labelOf(CardType type, int block) {
    return QString::asprintf(type == CardType::Fm11rf32 ? "%03d: " : "%02d: ", block);
}

ResultsTexts chartTexts() {
    return {AutoTestDialog::tr("Automatic Test: results"),
            AutoTestDialog::tr("%1 good, %2 faulty in %3"),
            AutoTestDialog::tr("Good cards"),
            AutoTestDialog::tr("Faulty cards"),
            AutoTestDialog::tr("Cards"),
            AutoTestDialog::tr("Good and faulty cards per minute"),
            AutoTestDialog::tr("Time per card"),
            "good",
            "faulty"};
}

} // namespace

AutoTestDialog::AutoTestDialog(QWidget* parent)
    : CDialog(parent), timer_(*this, [this] { tick(); }), chart_(*this, chartTexts()) {
    setWindowTitle(tr("Automatic Test"));
    setObjectName(QStringLiteral("autoTestDialog"));
    keySetCombo.addItems(session::keySetNames());
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&startButton, "startButton"},
                                {&stopButton, "stopButton"},
                                {&exitButton, "exitButton"},
                                {&keySetCombo, "keySetCombo"},
                                {&keyARadio, "keyARadio"},
                                {&keyBRadio, "keyBRadio"},
                                {&goodEdit, "goodEdit"},
                                {&faultEdit, "faultEdit"},
                                {&serialText, "serialText"},
                                {&dumpList, "dumpList"},
                                {&beepBox, "beepBox"},
                                {&countShowBox, "countShowBox"},
                                {&haltModeBox, "haltModeBox"},
                                {&chartButton, "chartButton"}})
        widget->setObjectName(QString::fromLatin1(name));
    keySetLabel.setBuddy(&keySetCombo);
    goodLabel.setBuddy(&goodEdit);
    faultLabel.setBuddy(&faultEdit);
    goodEdit.setReadOnly(true);
    faultEdit.setReadOnly(true);
    // The serial is read as the label's own text; its caption is its label.
    serialLabel.setBuddy(&serialText);
    serialText.setTextInteractionFlags(Qt::TextSelectableByMouse);
    dumpList.setAccessibleName(tr("Dump"));
    dumpList.setSelectionMode(QAbstractItemView::SingleSelection);
    dumpList.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Every line has the same height: the list need not measure each one again
    // whenever a line is added and selected.
    dumpList.setUniformItemSizes(true);
    startButton.setDefault(true);
    layOut();

    form().bindRadio({&keyARadio, &keyBRadio}, keyTypeIndex_);
    form().bindComboIndex(keySetCombo, keySet_);
    form().bindText(goodEdit, goodText_);
    form().bindText(faultEdit, faultText_);
    form().bindCheck(haltModeBox, haltMode_);

    connect(&startButton, &QPushButton::clicked, this, &AutoTestDialog::start);
    connect(&stopButton, &QPushButton::clicked, this, &AutoTestDialog::stop);
    connect(&chartButton, &QPushButton::clicked, this, [this] { chart_.show(); });
    connect(&exitButton, &QPushButton::clicked, this, [this] {
        timer_.kill();
        reject();
    });
    ui::onToggled(countShowBox, [this](bool checked) {
        // The reader's display goes to the host, which then shows the count.
        if (checked) reader_->controlMode(0);
    });
    ui::nameControls(*this);
}

void AutoTestDialog::layOut() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* keys = new QGridLayout;
    keys->addWidget(&keySetLabel, 0, 0);
    keys->addWidget(&keySetCombo, 0, 1, 1, 2);
    keys->addWidget(&keyARadio, 1, 1);
    keys->addWidget(&keyBRadio, 1, 2);
    keys->addWidget(&goodLabel, 2, 0);
    keys->addWidget(&goodEdit, 2, 1, 1, 2);
    keys->addWidget(&faultLabel, 3, 0);
    keys->addWidget(&faultEdit, 3, 1, 1, 2);
    keys->addWidget(&serialLabel, 4, 0);
    keys->addWidget(&serialText, 4, 1, 1, 2);
    left->addLayout(keys);
    for (QCheckBox* box : {&beepBox, &countShowBox, &haltModeBox})
        left->addWidget(box);
    left->addStretch();
    for (QPushButton* button : {&startButton, &stopButton, &exitButton, &chartButton})
        left->addWidget(button);
    top->addLayout(left);

    // Wide enough for the longest line, "255: " and 32 digits, beside the scroll bar.
    const QFontMetrics metrics(dumpList.font());
    const int lineWidth = metrics.horizontalAdvance(QStringLiteral("255: ") + QString(kBlockDigits, u'D'));
    dumpList.setFixedWidth(lineWidth + dumpList.verticalScrollBar()->sizeHint().width() +
                           2 * dumpList.frameWidth() + metrics.averageCharWidth() * 2);
    dumpList.setMinimumHeight(metrics.lineSpacing() * kDumpLines);
    dumpList.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dumpList.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->addWidget(&dumpList);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void AutoTestDialog::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    cardType_ = session.cardType;
    keyType_ = session.keyType;
    keySet_ = session.keySet;
    if (cardType_ == CardType::Fm11rf32) keys_ = session.sectorKeys;
}

void AutoTestDialog::initDialog() {
    keyTypeIndex_ = session::radioOf(session::keyKindOfType(keyType_));
    // The S70 and FM11RF32 use the first key set only.
    if (cardType_ == CardType::MifareS70 || cardType_ == CardType::Fm11rf32) {
        keySet_ = 0;
        keySetCombo.setEnabled(false);
    }
    startButton.setEnabled(true);
    CDialog::initDialog();
}

void AutoTestDialog::start() {
    busy_ = false;
    good_ = 0;
    fault_ = 0;
    goodText_.clear();
    faultText_.clear();
    showMembers();
    chart_.start(now());
    timer_.start(kTickMs);
    startButton.setEnabled(false);
}

void AutoTestDialog::stop() {
    // A tick in progress runs to its end; the counts stay.
    timer_.kill();
    startButton.setEnabled(true);
}

void AutoTestDialog::takeOptions() {
    takeIn();
    keyType_ = session::keyTypeOf(session::keyKindOfRadio(keyTypeIndex_));
    showMembers();
}

std::uint8_t AutoTestDialog::keyMode() const {
    // Only a list entry can be chosen, so the index is always one of the three sets.
    const int set = keySet_ < 0 ? 0 : keySet_;
    return readerapi::keyMode(set, session::keyKindOfType(keyType_));
}

void AutoTestDialog::tick() {
    takeOptions();
    if (busy_) return;
    const QDateTime began = now();
    dumpList.clear();
    const auto found = reader_->card(requestMode());
    if (!found) {
        // No card: nothing is counted.
        serial_ = 0;
        busy_ = false;
        return;
    }
    busy_ = true;
    serial_ = *found;
    serialText.setText(QString::number(serial_, 16).toUpper());
    showMembers();
    const bool good = readCard();
    if (good)
        countGood();
    else
        countFault();
    reader_->halt();
    chart_.add(began, now(), good ? 1 : 0, good ? 0 : 1);
}

bool AutoTestDialog::readCard() {
    return hasSectorPlan(cardType_) ? readSectors() : readOtherCard();
}

bool AutoTestDialog::readSectors() {
    const common::SectorLayout layout = common::SectorLayout::of(cardType_);
    const bool pumpEveryLine = pumpsEveryLine(cardType_);
    for (int s = 0; s < layout.sectorCount(); ++s) {
        // Asked again before every sector, so a card taken away mid-pass is a fault.
        if (!reader_->card(requestMode())) return false;
        const auto sector = static_cast<std::uint8_t>(s);
        const std::int16_t status =
            cardType_ == CardType::Fm11rf32
                ? reader_->authenticateWithKey(
                      keyMode(), static_cast<std::uint8_t>(layout.trailer(s)),
                      keys_.entry(s).left(session::SectorKeyTable::kKeyLength).toLatin1().toStdString())
                : reader_->authenticate(keyMode(), sector);
        if (status != 0) return false;
        for (int k = 0; k < layout.blocksIn(s); ++k) {
            const int block = layout.firstBlock(s) + k;
            const auto digits = reader_->readHex(static_cast<std::uint8_t>(block));
            if (!digits) return false;
            addLine(block, QString::fromStdString(*digits).left(kBlockDigits));
            dumpList.setCurrentRow(dumpList.count() - 1);
            if (pumpEveryLine) ui::pumpOneMessage();
        }
        if (!pumpEveryLine && layout.blocksIn(s) == common::SectorLayout::kLargeSectorBlocks)
            ui::pumpOneMessage();
    }
    return true;
}

bool AutoTestDialog::readOtherCard() {
    if (!reader_->card(requestMode())) return false;
    if (reader_->authenticate(keyMode(), 0) != 0) return false;
    for (int n = 0; n < kOtherReads; ++n) {
        const int address = 2 * n;
        const auto digits = reader_->readHex(static_cast<std::uint8_t>(address));
        if (!digits) return false;
        const QString text = QString::fromStdString(*digits);
        addLine(address, text.left(kOtherHalfDigits));
        addLine(address + 1, text.mid(kOtherHalfDigits, kOtherHalfDigits));
    }
    return true;
}

void AutoTestDialog::addLine(int block, const QString& digits) {
    dumpList.addItem(labelOf(cardType_, block) + digits);
}

void AutoTestDialog::countGood() {
    if (beepBox.isChecked()) reader_->beep(kBeep10ms);
    ++good_;
    busy_ = false;
    goodText_ = QString::number(good_);
    if (countShowBox.isChecked()) reader_->displayText(session::readerText(goodText_).bytes);
    showMembers();
}

void AutoTestDialog::countFault() {
    ++fault_;
    busy_ = false;
    faultText_ = QString::number(fault_);
    showMembers();
}

} // namespace engines
