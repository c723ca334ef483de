#include "cards/mifare_des_dialog.h"

#include "cards/answer_to_reset.h"
#include "cards/meaning_field.h"
#include "cards/status_word.h"
#include "common/card_family.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>

namespace cards {

namespace {

// Passed unchanged to the reader with every command.
constexpr std::uint8_t kCommandTimeout = 7;
// The confirmation beep: 100 ms.
constexpr std::uint16_t kBeep = 10;

} // namespace

MifareDesDialog::MifareDesDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("Mifare Des读写操作"));
    setObjectName(QStringLiteral("mifareDesDialog"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(&resetButton, 0, 0, 1, 2, Qt::AlignLeft);
    int row = 1;
    for (auto [label, edit] :
         {std::pair{&answerLabel, &answerEdit}, std::pair{&answerMeaningLabel, &answerMeaning}}) {
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(&sendButton, row++, 0, 1, 2, Qt::AlignLeft);
    for (auto [label, edit] :
         {std::pair{&commandLabel, &commandEdit}, std::pair{&responseLabel, &responseEdit},
          std::pair{&statusLabel, &statusMeaning}}) {
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->setSizeConstraint(QLayout::SetFixedSize);

    answerEdit.setReadOnly(true);
    responseEdit.setReadOnly(true);
    ui::makeUpperCase(commandEdit);
    for (QLineEdit* edit : {&answerEdit, &commandEdit, &responseEdit})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(64, u'D')));
    for (QLineEdit* field : {&answerMeaning, &statusMeaning})
        makeMeaningField(*field);
    // No exit button: Enter in a field closes the form, as Escape and the close box do.
    setEnterInField(EnterInField::Close);

    connect(&resetButton, &QPushButton::clicked, this, &MifareDesDialog::activate);
    connect(&sendButton, &QPushButton::clicked, this, &MifareDesDialog::send);
    ui::nameControls(*this);
}

void MifareDesDialog::activate() {
    const auto tagType = reader_->request(readerapi::RequestMode::All);
    if (!tagType) return ui::appNotice(tr("寻卡错误：%1").arg(tagType.status()));
    if (*tagType != common::cardFamily(common::CardType::MifareDes).tagType)
        return ui::appNotice(tr("此卡不是 MF DES卡"));
    const auto first = reader_->anticoll();
    if (!first) return ui::appNotice(QStringLiteral("vq_anticoll ERROR：%1").arg(first.status()));
    if (const auto size = reader_->select(*first); !size)
        return ui::appNotice(QStringLiteral("vq_select ERROR：%1").arg(size.status()));
    const auto second = reader_->anticoll2();
    if (!second) return ui::appNotice(QStringLiteral("vq_anticoll2 ERROR：%1").arg(second.status()));
    if (const auto size = reader_->select2(*second); !size)
        return ui::appNotice(QStringLiteral("vq_select2 ERROR：%1").arg(size.status()));
    const auto answer = reader_->proResetHex();
    if (!answer) {
        ui::windowMessageBox(this, QStringLiteral("ERR_CODE=%1").arg(answer.status()), tr("错误提示"));
        return;
    }
    answerEdit.setText(QString::fromStdString(*answer));
    answerMeaning.setText(
        QString::fromStdString(AnswerToSelect::decode(readerapi::fromHex(*answer).valueOr({})).describe()));
    reader_->beep(kBeep);
}

void MifareDesDialog::send() {
    const QString digits = commandEdit.text();
    if (digits.size() / 2 == 0) return ui::appNotice(tr("请先输入命令！"));
    // Refused whole rather than cut: the reader would run a different command.
    if (digits.size() > kMaxCommandDigits)
        return ui::appNotice(tr("命令数据最多%1个十六进制字符（128字节），现有%2个。")
                                 .arg(kMaxCommandDigits)
                                 .arg(digits.size()));
    const auto response = reader_->proCommandHex(digits.toStdString(), kCommandTimeout);
    if (!response) return ui::appNotice(QStringLiteral("vq_pro_commandhex Error:%1").arg(response.status()));
    responseEdit.setText(QString::fromStdString(*response));
    statusMeaning.setText(QString::fromStdString(answerStatusMeaning(*response)));
    reader_->beep(kBeep);
}

} // namespace cards
