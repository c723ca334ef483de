#include "engines/clear_card_dialog.h"

#include "common/factory_key.h"
#include "common/sector_layout.h"
#include "readerapi/key_mode.h"
#include "ui/accessibility.h"
#include "ui/toggle_actions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace engines {

namespace {

using common::CardType;

constexpr int kTickMs = 100;
using readerapi::RequestMode;
constexpr std::uint8_t kKeyAMode = readerapi::keyMode(0, readerapi::KeyKind::A);
constexpr std::uint16_t kBeep10ms = 10;
// The data blocks of sector 0 after the manufacturer's block 0, and those of
// the other sectors, with the status shown when writing one fails.
constexpr std::array<std::pair<int, const char*>, 2> kSectorZeroBlocks{
    {{1, QT_TRANSLATE_NOOP("engines::ClearCardDialog", "写块1错误")},
     {2, QT_TRANSLATE_NOOP("engines::ClearCardDialog", "写块2错误")}}};
constexpr std::array<const char*, 3> kDataBlockFailures{
    QT_TRANSLATE_NOOP("engines::ClearCardDialog", "写块i1错误"),
    QT_TRANSLATE_NOOP("engines::ClearCardDialog", "写块i2错误"),
    QT_TRANSLATE_NOOP("engines::ClearCardDialog", "写块i3错误")};

} // namespace

ClearCardDialog::ClearCardDialog(QWidget* parent) : CDialog(parent), timer_(*this, [this] { tick(); }) {
    setWindowTitle(tr("清卡工具"));
    setObjectName(QStringLiteral("clearCardDialog"));
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&note, "note"},
                                {&dataGroup, "dataGroup"},
                                {&zeroRadio, "zeroRadio"},
                                {&ffRadio, "ffRadio"},
                                {&cardGroup, "cardGroup"},
                                {&m1Radio, "m1Radio"},
                                {&fm11rf32Radio, "fm11rf32Radio"},
                                {&clearButton, "clearButton"},
                                {&stopButton, "stopButton"},
                                {&exitButton, "exitButton"},
                                {&statusText, "statusText"}})
        widget->setObjectName(QString::fromLatin1(name));
    layOut();

    connect(&clearButton, &QPushButton::clicked, this, &ClearCardDialog::startClearing);
    connect(&stopButton, &QPushButton::clicked, this, &ClearCardDialog::stopClearing);
    connect(&exitButton, &QPushButton::clicked, this, &ClearCardDialog::reject);
    ui::nameControls(*this);
}

void ClearCardDialog::layOut() {
    auto* top = new QVBoxLayout(this);
    top->addWidget(&note);
    auto* groups = new QHBoxLayout;
    const std::pair<QGroupBox*, std::array<QRadioButton*, 2>> pairs[] = {
        {&dataGroup, {&zeroRadio, &ffRadio}}, {&cardGroup, {&m1Radio, &fm11rf32Radio}}};
    for (const auto& [group, radios] : pairs) {
        auto* inside = new QHBoxLayout(group);
        for (QRadioButton* radio : radios)
            inside->addWidget(radio);
        groups->addWidget(group);
    }
    top->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {&clearButton, &stopButton, &exitButton})
        buttons->addWidget(button);
    top->addLayout(buttons);
    // Room for the longest message without the dialog changing size.
    statusText.setMinimumWidth(
        statusText.fontMetrics().horizontalAdvance(tr("开始寻卡，请将卡放在读写器上。")));
    statusText.setMinimumHeight(statusText.fontMetrics().lineSpacing());
    top->addWidget(&statusText);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void ClearCardDialog::initDialog() {
    running_ = false;
    busy_ = false;
    ui::setCheckedQuietly(zeroRadio, true);
    ui::setCheckedQuietly(m1Radio, true);
    CDialog::initDialog();
}

void ClearCardDialog::setStatus(const QString& text) {
    statusText.setText(text);
    // The tick does not let the event loop run: paint now, so the operator
    // sees the clearing under way.
    statusText.repaint();
}

void ClearCardDialog::startClearing() {
    if (running_) return setStatus(tr("开始寻卡，请稍候......"));
    busy_ = false;
    running_ = true;
    setStatus(tr("开始寻卡，请将卡放在读写器上。"));
    timer_.start(kTickMs);
    clearButton.setEnabled(false);
    stopButton.setEnabled(true);
}

void ClearCardDialog::stopClearing() {
    if (!running_) return setStatus(tr("寻卡尚未开始"));
    // A tick already queued finds the tool busy and does nothing.
    busy_ = true;
    running_ = false;
    timer_.kill();
    setStatus(tr("停止寻卡."));
    clearButton.setEnabled(true);
    stopButton.setEnabled(false);
}

void ClearCardDialog::tick() {
    readerapi::Block fill{};
    if (ffRadio.isChecked()) fill.fill(0xFF);
    if (busy_) return;
    busy_ = true;
    // Idle cards only: a card cleared and halted stays unseen until it leaves the field.
    if (reader_->card(RequestMode::IdleOnly).status() == readerapi::status::kNoCard) {
        busy_ = false;
        return;
    }
    setStatus(tr("清卡中，请稍候......"));
    switch (clearCard(fill)) {
    case Outcome::Cleared:
        reader_->beep(kBeep10ms);
        reader_->halt();
        break;
    case Outcome::Failed:
        // Selected again so that the halt reaches the card.
        reader_->card(RequestMode::IdleOnly);
        reader_->halt();
        break;
    case Outcome::CardGone:
        break;
    }
    busy_ = false;
}

ClearCardDialog::Outcome ClearCardDialog::clearCard(const readerapi::Block& fill) {
    const bool fm11rf32 = fm11rf32Radio.isChecked();
    const common::SectorLayout layout =
        common::SectorLayout::of(fm11rf32 ? CardType::Fm11rf32 : CardType::MifareOne);
    const auto fail = [this](const QString& text) {
        setStatus(text);
        return Outcome::Failed;
    };
    if (reader_->authenticateWithKeyBytes(kKeyAMode, static_cast<std::uint8_t>(layout.trailer(0)),
                                          common::kFactoryKey) != 0)
        return fail(tr("校验0区密码错误"));
    for (const auto& [block, failure] : kSectorZeroBlocks)
        if (reader_->write(static_cast<std::uint8_t>(block), fill) != 0) return fail(tr(failure));
    for (int s = 1; s < layout.sectorCount(); ++s) {
        // Taken away: nothing to report and nothing to halt; it is cleared afresh when it returns.
        if (reader_->card(RequestMode::IdleOnly).status() == readerapi::status::kNoCard)
            return Outcome::CardGone;
        if (reader_->authenticateWithKeyBytes(kKeyAMode, static_cast<std::uint8_t>(layout.trailer(s)),
                                              common::kFactoryKey) != 0)
            return fail(tr("校验密码%1错误").arg(s));
        for (int k = 0; k < 3; ++k) {
            const auto block = static_cast<std::uint8_t>(layout.firstBlock(s) + k);
            if (reader_->write(block, fill) != 0) return fail(tr(kDataBlockFailures[k]));
        }
    }
    setStatus(fm11rf32 ? tr("清FM11rf32成功") : tr("清M1卡成功"));
    return Outcome::Cleared;
}

} // namespace engines
