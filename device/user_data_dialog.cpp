#include "device/user_data_dialog.h"

#include "ui/accessibility.h"
#include "ui/integer_text.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace device {

namespace {

// Offset and length are read from the first five characters of their fields.
constexpr int kNumberChars = 5;

// The dialog's reports are captioned "信息提示".
void report(QWidget* owner, const QString& text) {
    ui::informationBox(owner, text, UserDataDialog::tr("信息提示"));
}

int numberIn(const QLineEdit& edit) {
    return ui::leadingInt(edit.text().left(kNumberChars));
}

} // namespace

UserDataDialog::UserDataDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("读写用户自定义信息"));
    setObjectName(QStringLiteral("userDataDialog"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (auto [edit, label, name] : {std::tuple{&offsetEdit, &offsetLabel, "offsetEdit"},
                                     std::tuple{&lengthEdit, &lengthLabel, "lengthEdit"},
                                     std::tuple{&dataEdit, &dataLabel, "dataEdit"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        label->setBuddy(edit);
        ui::makeUpperCase(*edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    dataEdit.setMinimumWidth(dataEdit.fontMetrics().horizontalAdvance(QString(48, u'D')));
    readButton.setObjectName(QStringLiteral("readButton"));
    readButton.setDefault(true);
    writeButton.setObjectName(QStringLiteral("writeButton"));
    exitButton.setObjectName(QStringLiteral("exitButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {&readButton, &writeButton, &exitButton})
        buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(&readButton, &QPushButton::clicked, this, &UserDataDialog::read);
    connect(&writeButton, &QPushButton::clicked, this, &UserDataDialog::write);
    connect(&exitButton, &QPushButton::clicked, this, &UserDataDialog::reject);
    ui::nameControls(*this);
}

void UserDataDialog::read() {
    const int offset = numberIn(offsetEdit);
    const int length = numberIn(lengthEdit);
    if (length > kMaxReadLength) {
        report(this, tr("一次最多读出%1个字节!").arg(kMaxReadLength));
        return;
    }
    const auto digits = reader_->readMemoryHex(offset, length);
    if (!digits) {
        // The status as a 32-bit number: -1 shows as ffffffff.
        report(this, QString::asprintf("%02x", static_cast<unsigned>(static_cast<int>(digits.status()))) +
                         tr("读错误"));
        return;
    }
    dataEdit.setText(QString::fromStdString(*digits).left(2 * std::max(length, 0)));
}

void UserDataDialog::write() {
    const int offset = numberIn(offsetEdit);
    const int length = numberIn(lengthEdit);
    const QString digits = dataEdit.text();
    if (digits.size() > kMaxDataText) {
        report(this, tr("用户数据最多%1个字符!").arg(kMaxDataText));
        return;
    }
    const bool written = reader_->writeMemoryHex(offset, length, digits.toLatin1().toStdString()) == 0;
    report(this, written ? tr("写入成功!") : tr("写入错误!"));
}

} // namespace device
