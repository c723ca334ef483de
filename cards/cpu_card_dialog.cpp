/*
 * Lays out a dialog with two halves. The contact half selects the auxiliary seat or a SAM slot,
 * sets its parameters, resets the card and exchanges APDUs; the contactless half resets a Type A
 * or Type B card and exchanges commands with it. One exclusive group of six radios sets the mode_
 * that powerDown and resetContactlessCard branch on. Most actions take the fields into the
 * members, call the reader, write its hex answer and a decoded meaning into display fields, then
 * show the members again. takeFrom must run before initDialog or any action, as they all go
 * through reader_.
 */
#include "cards/cpu_card_dialog.h"

#include "cards/answer_to_reset.h"
#include "cards/meaning_field.h"
#include "cards/status_word.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/toggle_actions.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <array>
#include <span>

namespace cards {

namespace {

// Values for configCard: the destructor and the Type A path pass kTypeA, the Type B path passes
// kTypeB.
constexpr std::uint8_t kTypeA = 0x41;
constexpr std::uint8_t kTypeB = 0x42;
// Put into timeParameter_ by initDialog once SAM1 has been selected.
constexpr std::uint8_t kTimeParameterAtOpen = 92;
// Passed unchanged to the reader with every contactless command.
constexpr std::uint8_t kCommandTimeout = 7;
// Passed to proCommandLinkHex after kCommandTimeout with every contactless command.
constexpr std::uint8_t kFrameSize = 56;
// Only the first 13 bytes of a Type B request answer are shown and described.
constexpr int kTypeBAnswerBytes = 13;

// Turns a reader hex answer into bytes for the decoders; when fromHex fails, the decoders get an
// empty vector instead of an error.
std::vector<std::uint8_t> bytesOf(const std::string& digits) {
    return readerapi::fromHex(digits).valueOr({});
}

} // namespace

CpuCardDialog::CpuCardDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("CPU卡相关操作"));
    setObjectName(QStringLiteral("cpuCardDialog"));

    // Contact half.
    auto* contact = new QGridLayout(&contactGroup);
    // The four slot radios and the reset and parameter buttons share row 0, spanning all four grid
    // columns.
    auto* slotRow = new QHBoxLayout;
    for (QRadioButton* radio : {&seatRadio, &sam1Radio, &sam2Radio, &sam3Radio})
        slotRow->addWidget(radio);
    slotRow->addStretch();
    slotRow->addWidget(&contactResetButton);
    slotRow->addWidget(&parametersButton);
    contact->addLayout(slotRow, 0, 0, 1, 4);
    contact->addWidget(&protocolLabel, 1, 0);
    contact->addWidget(&protocolEdit, 1, 1);
    contact->addWidget(&timeLabel, 1, 2);
    contact->addWidget(&timeEdit, 1, 3);
    // Each pair below takes one row from row 2 on, with the field spanning columns 1 to 3; five
    // pairs fill rows 2 to 6, leaving row at 7 for the button row.
    int row = 2;
    for (auto [label, edit] : {std::pair{&contactAnswerLabel, &contactAnswerEdit},
                               std::pair{&contactAnswerMeaningLabel, &contactAnswerMeaning},
                               std::pair{&contactCommandLabel, &contactCommandEdit},
                               std::pair{&contactResponseLabel, &contactResponseEdit},
                               std::pair{&contactStatusLabel, &contactStatusMeaning}}) {
        contact->addWidget(label, row, 0);
        contact->addWidget(edit, row++, 1, 1, 3);
    }
    auto* contactButtons = new QHBoxLayout;
    contactButtons->addStretch();
    for (QPushButton* button : {&contactSendButton, &powerDownButton, &exitButton})
        contactButtons->addWidget(button);
    contact->addLayout(contactButtons, row, 0, 1, 4);

    // Contactless half.
    auto* contactless = new QGridLayout(&contactlessGroup);
    auto* types = new QHBoxLayout;
    types->addWidget(&typeARadio);
    types->addWidget(&typeBRadio);
    types->addStretch();
    types->addWidget(&fieldOffButton);
    types->addWidget(&fieldResetButton);
    contactless->addLayout(types, 0, 0, 1, 2);
    // Contactless pairs fill rows 1 to 5 of the two-column grid, so the buttons land on row 6.
    row = 1;
    for (auto [label, edit] : {std::pair{&contactlessAnswerLabel, &contactlessAnswerEdit},
                               std::pair{&contactlessAnswerMeaningLabel, &contactlessAnswerMeaning},
                               std::pair{&contactlessCommandLabel, &contactlessCommandEdit},
                               std::pair{&contactlessResponseLabel, &contactlessResponseEdit},
                               std::pair{&contactlessStatusLabel, &contactlessStatusMeaning}}) {
        contactless->addWidget(label, row, 0);
        contactless->addWidget(edit, row++, 1);
    }
    auto* contactlessButtons = new QHBoxLayout;
    contactlessButtons->addStretch();
    contactlessButtons->addWidget(&contactlessResetButton);
    contactlessButtons->addWidget(&contactlessSendButton);
    contactless->addLayout(contactlessButtons, row, 0, 1, 2);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&contactGroup);
    layout->addWidget(&contactlessGroup);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const std::pair<QLabel*, QLineEdit*> buddies[] = {
        {&protocolLabel, &protocolEdit},
        {&timeLabel, &timeEdit},
        {&contactAnswerLabel, &contactAnswerEdit},
        {&contactAnswerMeaningLabel, &contactAnswerMeaning},
        {&contactCommandLabel, &contactCommandEdit},
        {&contactResponseLabel, &contactResponseEdit},
        {&contactStatusLabel, &contactStatusMeaning},
        {&contactlessAnswerLabel, &contactlessAnswerEdit},
        {&contactlessAnswerMeaningLabel, &contactlessAnswerMeaning},
        {&contactlessCommandLabel, &contactlessCommandEdit},
        {&contactlessResponseLabel, &contactlessResponseEdit},
        {&contactlessStatusLabel, &contactlessStatusMeaning},
    };
    for (auto [label, edit] : buddies)
        label->setBuddy(edit);
    for (QLineEdit* edit : {&contactAnswerEdit, &contactCommandEdit, &contactResponseEdit,
                            &contactlessAnswerEdit, &contactlessCommandEdit, &contactlessResponseEdit}) {
        ui::makeUpperCase(*edit);
        // Wide enough for 48 hex digits in the field's own font.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(48, u'D')));
    }
    for (QLineEdit* field :
         {&contactAnswerMeaning, &contactStatusMeaning, &contactlessAnswerMeaning, &contactlessStatusMeaning})
        makeMeaningField(*field);

    // One group of six: exactly one radio is checked at a time, across both halves.
    for (QRadioButton* radio : {&seatRadio, &sam1Radio, &sam2Radio, &sam3Radio, &typeARadio, &typeBRadio})
        radios_.addButton(radio);
    radios_.setExclusive(true);

    // takeIn parses these fields into protocol_ and timeParameter_, and showMembers writes the
    // members back.
    form().bindByte(protocolEdit, protocol_);
    form().bindByte(timeEdit, timeParameter_);

    // Slot codes run from 0x0C to 0x0F. chooseSlot indexes its captions by code minus
    // kAuxiliarySeat, so SAM2's 0x0E picks the third caption.
    const std::pair<QRadioButton*, std::uint8_t> slotRadios[] = {
        {&seatRadio, kAuxiliarySeat}, {&sam1Radio, kSam1}, {&sam2Radio, 0x0E}, {&sam3Radio, 0x0F}};
    for (auto [radio, code] : slotRadios)
        ui::onChosen(*radio, [this, code = code] { chooseSlot(code); });
    // Choosing a type only sets mode_; the reader is configured when the contactless card is
    // reset.
    ui::onChosen(typeARadio, [this] { mode_ = 1; });
    ui::onChosen(typeBRadio, [this] { mode_ = 2; });
    connect(&parametersButton, &QPushButton::clicked, this, &CpuCardDialog::setParameters);
    connect(&contactResetButton, &QPushButton::clicked, this, &CpuCardDialog::resetContactCard);
    connect(&contactSendButton, &QPushButton::clicked, this, &CpuCardDialog::sendContactCommand);
    connect(&powerDownButton, &QPushButton::clicked, this, &CpuCardDialog::powerDown);
    connect(&exitButton, &QPushButton::clicked, this, &CpuCardDialog::reject);
    connect(&contactlessResetButton, &QPushButton::clicked, this, &CpuCardDialog::resetContactlessCard);
    connect(&contactlessSendButton, &QPushButton::clicked, this, &CpuCardDialog::sendContactlessCommand);
    connect(&fieldOffButton, &QPushButton::clicked, this, &CpuCardDialog::switchFieldOff);
    connect(&fieldResetButton, &QPushButton::clicked, this, &CpuCardDialog::resetField);
    // Enter in a command field sends that command; in the other fields it starts nothing.
    setEnterInField(EnterInField::Nothing);
    connect(&contactCommandEdit, &QLineEdit::returnPressed, this, &CpuCardDialog::sendContactCommand);
    connect(&contactlessCommandEdit, &QLineEdit::returnPressed, this, &CpuCardDialog::sendContactlessCommand);

    // The two halves have fields of the same label: their names say which half.
    ui::nameControls(*this);
    for (QLineEdit* edit : {&contactlessAnswerEdit, &contactlessAnswerMeaning, &contactlessCommandEdit,
                            &contactlessResponseEdit, &contactlessStatusMeaning})
        edit->setAccessibleName(tr("非接触 ") + edit->accessibleName());
    for (QPushButton* button : {&contactlessResetButton, &contactlessSendButton})
        button->setAccessibleName(tr("非接触 ") + button->text());
}

// Nothing is sent when takeFrom never ran and reader_ is still null.
CpuCardDialog::~CpuCardDialog() {
    if (reader_) reader_->configCard(kTypeA);
}

void CpuCardDialog::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    // initDialog replaces this with kSam1 only when setCpu succeeds; on failure the session's code
    // stays.
    slotCode_ = session.cpuSlotCode;
}

// mode_ is reset to contact before SAM1 is checked and selected. A failed setCpu returns before
// protocol_, timeParameter_ and the fields are touched.
void CpuCardDialog::initDialog() {
    CDialog::initDialog();
    mode_ = 0;
    ui::setCheckedQuietly(sam1Radio, true);
    if (const auto status = reader_->setCpu(kSam1)) {
        showError(status, {}, tr("设置SAM1错误提示"));
        return;
    }
    slotCode_ = kSam1;
    protocol_ = 0;
    timeParameter_ = kTimeParameterAtOpen;
    showMembers();
}

void CpuCardDialog::showError(int status, const QString& prefix, const QString& caption) {
    // The prefix names the failing call: prefix "vq_attrib " with status 5 shows "vq_attrib
    // ERR_CODE=5".
    ui::windowMessageBox(this, prefix + QStringLiteral("ERR_CODE=%1").arg(status), caption);
}

bool CpuCardDialog::commandFits(const QString& digits) {
    // Counts characters only: 510 digits pass, and 511 are refused with both numbers in the
    // warning. An odd count or non-hex text is not checked here.
    if (digits.size() <= kMaxCommandDigits) return true;
    ui::windowMessageBox(
        this,
        tr("命令数据最多%1个十六进制字符（255字节），现有%2个。").arg(kMaxCommandDigits).arg(digits.size()),
        tr("警告"), ui::Buttons::Ok, ui::Icon::Exclamation);
    return false;
}

void CpuCardDialog::chooseSlot(std::uint8_t code) {
    const QString captions[] = {tr("设置附卡座错误提示"), tr("设置SAM1错误提示"), tr("设置SAM2错误提示"),
                                tr("设置SAM3错误提示")};
    // On failure, slotCode_ and mode_ keep their earlier values.
    if (const auto status = reader_->setCpu(code)) {
        showError(status, {}, captions[code - kAuxiliarySeat]);
        return;
    }
    slotCode_ = code;
    mode_ = 0;
}

void CpuCardDialog::setParameters() {
    takeIn();
    showMembers(); // a value the form refused is shown as the one sent
    // slotCode_ is the slot setCpu last accepted, and it is the one the parameters go to.
    const bool set = reader_->setCpuParameters(slotCode_, protocol_, timeParameter_) == 0;
    ui::windowMessageBox(this, set ? tr("设置cpu卡参数成功") : tr("设置cpu卡参数错误"));
}

void CpuCardDialog::resetContactCard() {
    // No takeIn here: only the answer fields are written, then every bound field is shown again.
    const auto answer = reader_->cpuResetHex();
    if (!answer) {
        showError(answer.status());
        return;
    }
    contactAnswerEdit.setText(QString::fromStdString(*answer));
    contactAnswerMeaning.setText(QString::fromStdString(AnswerToReset::decode(bytesOf(*answer)).describe()));
    showMembers();
}

void CpuCardDialog::sendContactCommand() {
    takeIn();
    const QString digits = contactCommandEdit.text();
    if (!commandFits(digits)) return;
    // An empty command is sent on as it is; only the length is checked before the call.
    const auto answer = reader_->cpuApduHex(digits.toStdString());
    if (!answer) {
        showError(answer.status());
        return;
    }
    contactResponseEdit.setText(QString::fromStdString(*answer));
    // The status meaning is worked out from the whole answer string as returned.
    contactStatusMeaning.setText(QString::fromStdString(answerStatusMeaning(*answer)));
    showMembers();
}

void CpuCardDialog::powerDown() {
    // mode_ 0 calls cpuDown; Type A or Type B mode calls proHalt.
    const auto status = mode_ == 0 ? reader_->cpuDown() : reader_->proHalt();
    if (status) showError(status);
}

void CpuCardDialog::resetContactlessCard() {
    takeIn();
    // With mode_ 0 neither branch runs, and both contactless answer fields are emptied.
    std::string answer;
    std::string meaning;
    if (mode_ == 1) {
        // The configCard status is not checked on this path, and only a kNoCard result from card
        // stops it; other failing statuses go on to proResetHex.
        reader_->configCard(kTypeA);
        const auto card = reader_->card(readerapi::RequestMode::IdleOnly);
        if (card.status() == readerapi::status::kNoCard) {
            ui::windowMessageBox(this, tr("没有寻到卡!"), tr("错误提示"));
            return;
        }
        const auto select = reader_->proResetHex();
        if (!select) {
            showError(select.status());
            return;
        }
        answer = *select;
        meaning = AnswerToSelect::decode(bytesOf(answer)).describe();
    } else if (mode_ == 2) {
        if (const auto status = reader_->configCard(kTypeB)) {
            // Each Type B step puts its call's name before the code, so the box tells which step
            // failed.
            showError(status, QStringLiteral("vq_config_card "));
            return;
        }
        const auto request = reader_->requestB(0, 0, 0);
        if (!request) {
            showError(request.status(), QStringLiteral("vq_request_b "));
            return;
        }
        const std::span<const std::uint8_t> bytes(*request);
        // The first 13 bytes, as hex, become the shown answer.
        answer = readerapi::toHex(bytes.first(kTypeBAnswerBytes));
        std::array<std::uint8_t, 4> identifier{};
        // Bytes 1 to 4 of the answer are the identifier passed to attrib.
        std::copy_n(bytes.begin() + 1, identifier.size(), identifier.begin());
        if (const auto status = reader_->attrib(identifier, 0)) {
            showError(status, QStringLiteral("vq_attrib "));
            return;
        }
        // Reached only after attrib succeeds; any earlier return leaves the previous answer and
        // meaning on screen.
        meaning = describeTypeBAnswer(bytes.first(kTypeBAnswerBytes));
    }
    contactlessAnswerEdit.setText(QString::fromStdString(answer));
    contactlessAnswerMeaning.setText(QString::fromStdString(meaning));
    showMembers();
}

void CpuCardDialog::sendContactlessCommand() {
    takeIn();
    const QString digits = contactlessCommandEdit.text();
    // Unlike the contact side, an empty contactless command is refused before the length check.
    if (digits.isEmpty()) {
        ui::windowMessageBox(this, tr("写入长度不正确！"), tr("警告"), ui::Buttons::Ok,
                             ui::Icon::Exclamation);
        return;
    }
    if (!commandFits(digits)) return;
    const auto answer = reader_->proCommandLinkHex(digits.toStdString(), kCommandTimeout, kFrameSize);
    if (!answer) {
        showError(answer.status());
        return;
    }
    contactlessResponseEdit.setText(QString::fromStdString(*answer));
    contactlessStatusMeaning.setText(QString::fromStdString(answerStatusMeaning(*answer)));
    showMembers();
}

// Any nonzero resetField status is reported in an application-level box.
void CpuCardDialog::switchFieldOff() {
    if (reader_->resetField(0)) ui::appMessageBox(tr("Close the RF failed!"));
}

void CpuCardDialog::resetField() {
    if (reader_->resetField(10)) ui::appMessageBox(tr("Reset the RF failed!"));
}

} // namespace cards
