/*
 * Builds a form for a card reached with one fixed key, key A of sector 0. loadKey stores a
 * 12-digit key in the reader, and find requests a card and shows its serial. verify authenticates
 * with the loaded key, and read and write move one block between the card and the data field as
 * eight hex digits. Fields are bound to members; read, write and loadKey run takeIn first and
 * showMembers last, find takes nothing in, and verify touches no field.
 */
#include "cards/fm11rf005_dialog.h"

#include "readerapi/key_mode.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>

namespace cards {

namespace {

// The key the dialog loads and verifies with: key A of the first key set, sector 0.
constexpr std::uint8_t kKeyMode = readerapi::keyMode(0, readerapi::KeyKind::A);
// One sector, 0, serves both loadKey and verify, so verify checks the card against the key last
// loaded.
constexpr std::uint8_t kKeySector = 0;
// Block addresses 0 to 15 are accepted by read and write.
constexpr std::uint8_t kLastBlock = 15;
// Writing this block asks for confirmation first.
constexpr std::uint8_t kPasswordBlock = 8;

// Key and data go to the reader as Latin-1 bytes of the field text.
std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

Fm11rf005Dialog::Fm11rf005Dialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("FM11RF005卡操作"));
    setObjectName(QStringLiteral("fm11rf005Dialog"));
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&loadKeyButton, "loadKeyButton"},
                                {&keyEdit, "keyEdit"},
                                {&findButton, "findButton"},
                                {&serialEdit, "serialEdit"},
                                {&verifyButton, "verifyButton"},
                                {&readButton, "readButton"},
                                {&writeButton, "writeButton"},
                                {&addressEdit, "addressEdit"},
                                {&dataEdit, "dataEdit"},
                                {&exitButton, "exitButton"}})
        widget->setObjectName(QString::fromLatin1(name));
    keyLabel.setBuddy(&keyEdit);
    addressLabel.setBuddy(&addressEdit);
    dataLabel.setBuddy(&dataEdit);
    // Field lengths cap what can be typed: 12 key digits and 8 data digits.
    keyEdit.setMaxLength(kKeyDigits);
    dataEdit.setMaxLength(kWordDigits);
    // Display only, yet reachable from the keyboard so that a screen reader can read it out.
    serialEdit.setReadOnly(true);
    serialEdit.setAccessibleName(tr("卡序列号"));
    // Every field is made wide enough for 14 'D' characters in the key field's font.
    const int digitsWide = keyEdit.fontMetrics().horizontalAdvance(QString(kKeyDigits + 2, u'D'));
    for (QLineEdit* edit : {&keyEdit, &serialEdit, &addressEdit, &dataEdit})
        edit->setMinimumWidth(digitsWide);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&loadKeyButton, 0, 0);
    grid->addWidget(&keyLabel, 0, 1);
    grid->addWidget(&keyEdit, 0, 2);
    grid->addWidget(&findButton, 1, 0);
    grid->addWidget(&serialEdit, 1, 2);
    grid->addWidget(&verifyButton, 2, 0);
    grid->addWidget(&readButton, 3, 0);
    grid->addWidget(&addressLabel, 3, 1);
    grid->addWidget(&addressEdit, 3, 2);
    grid->addWidget(&writeButton, 4, 0);
    grid->addWidget(&dataLabel, 4, 1);
    grid->addWidget(&dataEdit, 4, 2);
    grid->addWidget(&exitButton, 5, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Tab follows the form's order.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{&loadKeyButton, &keyEdit},
                            {&keyEdit, &findButton},
                            {&findButton, &serialEdit},
                            {&serialEdit, &verifyButton},
                            {&verifyButton, &readButton},
                            {&readButton, &writeButton},
                            {&writeButton, &addressEdit},
                            {&addressEdit, &dataEdit},
                            {&dataEdit, &exitButton}})
        setTabOrder(from, to);

    form().bindText(keyEdit, key_, kKeyDigits);
    form().bindText(serialEdit, serial_);
    form().bindByte(addressEdit, address_);
    form().bindText(dataEdit, data_, kWordDigits);

    connect(&loadKeyButton, &QPushButton::clicked, this, &Fm11rf005Dialog::loadKey);
    connect(&findButton, &QPushButton::clicked, this, &Fm11rf005Dialog::find);
    connect(&verifyButton, &QPushButton::clicked, this, &Fm11rf005Dialog::verify);
    connect(&readButton, &QPushButton::clicked, this, &Fm11rf005Dialog::read);
    connect(&writeButton, &QPushButton::clicked, this, &Fm11rf005Dialog::write);
    connect(&exitButton, &QPushButton::clicked, this, &Fm11rf005Dialog::reject);
    // Enter in a field starts no reader action.
    setEnterInField(EnterInField::Nothing);
    ui::nameControls(*this);
}

void Fm11rf005Dialog::loadKey() {
    takeIn();
    // Exactly 12 characters are needed; either way, the notice is shown and the members are shown
    // again.
    if (key_.size() != kKeyDigits) {
        ui::appNotice(tr("长度必须为12！"));
    } else {
        const bool loaded = reader_->loadKey(kKeyMode, kKeySector, latin1(key_)) == 0;
        ui::appNotice(loaded ? tr("装载密码成功！") : tr("装载密码错误！"));
    }
    showMembers();
}

void Fm11rf005Dialog::find() {
    // Nothing is taken in: the other fields show their members as last taken in.
    const auto tag = reader_->request(readerapi::RequestMode::IdleOnly);
    // kNoCard gets its own notice; any other failing status is reported as a failed request.
    if (!tag)
        return ui::appNotice(tag.status() == readerapi::status::kNoCard ? tr("无卡！")
                                                                        : tr("寻卡请求失败！"));
    const auto serial = reader_->fm11rf005SerialHex();
    if (!serial) return ui::appNotice(tr("寻卡失败"));
    // The serial is cut to its first eight digits.
    serial_ = QString::fromStdString(*serial).left(kWordDigits);
    showMembers();
}

void Fm11rf005Dialog::verify() {
    // Nothing is taken in or shown: the key typed into keyEdit plays no part here.
    const bool verified = reader_->authenticate(kKeyMode, kKeySector) == 0;
    ui::appNotice(verified ? tr("校验密码成功！") : tr("校验密码失败！"));
}

void Fm11rf005Dialog::read() {
    takeIn();
    // address_ is unsigned, so only the upper bound needs checking.
    if (address_ > kLastBlock) {
        ui::appNotice(tr("请输入一个在0到15间的数！"));
    } else if (const auto digits = reader_->readFm11rf005Hex(address_); !digits) {
        ui::appNotice(tr("读卡失败！"));
    } else {
        data_ = QString::fromStdString(*digits).left(kWordDigits);
    }
    showMembers();
}

void Fm11rf005Dialog::write() {
    takeIn();
    // Every exit runs finish, which shows a non-empty message and then the members.
    const auto finish = [this](const QString& message) {
        if (!message.isEmpty()) ui::appNotice(message);
        showMembers();
    };
    // Checks run in order: length, range, manufacturer blocks, password block. Address 1 with
    // eight digits stops at the third check with its refusal.
    if (data_.size() != kWordDigits) return finish(tr("长度必须为8！"));
    if (address_ > kLastBlock) return finish(tr("请输入一个在0到15间的数！"));
    if (address_ == 0 || address_ == 1) return finish(tr("此块为厂商数据块，不可写！"));
    // Cancelling ends with no notice at all, yet the members are still shown.
    if (address_ == kPasswordBlock &&
        ui::windowMessageBox(this, tr("所要写入的块是密码块,是否确定写入?"), tr("警告"),
                             ui::Buttons::OkCancel, ui::Icon::Exclamation) != ui::Answer::Ok)
        return finish({});
    const bool written = reader_->writeFm11rf005Hex(address_, latin1(data_)) == 0;
    finish(written ? tr("写入成功！") : tr("写入失败！"));
}

} // namespace cards
