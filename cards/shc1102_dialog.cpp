#include "cards/shc1102_dialog.h"

#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <optional>

namespace cards {

namespace {

constexpr std::uint16_t kShc1102TagType = 0x3300;
constexpr int kLastBlock = 15;
constexpr int kPasswordBlock = 8;

// The block as the library takes it, one byte. A number the form refused is
// still held and goes to the library, which refuses it; one that no byte
// holds is never wrapped round onto a block of the card.
std::optional<std::uint8_t> blockByte(int block) {
    if (block < 0 || block > 255) return std::nullopt;
    return static_cast<std::uint8_t>(block);
}

// The four bytes of the first eight characters, through a_hex; nothing when
// they are not all hexadecimal digits.
std::optional<readerapi::Reader::Word> wordOf(const QString& text) {
    const auto bytes = readerapi::fromHex(text.left(Shc1102Dialog::kWordDigits).toLatin1().toStdString());
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return readerapi::Reader::Word{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

} // namespace

Shc1102Dialog::Shc1102Dialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("SHC1102卡读写操作"));
    setObjectName(QStringLiteral("shc1102Dialog"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (auto [edit, label, name] :
         {std::tuple{&passwordEdit, &passwordLabel, "passwordEdit"},
          std::tuple{&blockEdit, &blockLabel, "blockEdit"}, std::tuple{&dataEdit, &dataLabel, "dataEdit"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignCenter);
        ui::makeUpperCase(*edit);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    passwordEdit.setMaxLength(kWordDigits);
    dataEdit.setMaxLength(kWordDigits);
    checkButton.setObjectName(QStringLiteral("checkButton"));
    readButton.setObjectName(QStringLiteral("readButton"));
    writeButton.setObjectName(QStringLiteral("writeButton"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {&checkButton, &readButton, &writeButton})
        buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    form().bindText(passwordEdit, password_, kWordDigits);
    form().bindInt(blockEdit, block_, 0, kLastBlock);
    form().bindText(dataEdit, data_, kWordDigits);

    connect(&checkButton, &QPushButton::clicked, this, &Shc1102Dialog::checkPassword);
    connect(&readButton, &QPushButton::clicked, this, &Shc1102Dialog::read);
    connect(&writeButton, &QPushButton::clicked, this, &Shc1102Dialog::write);
    // No OK button: Enter in a field closes the form as OK once the fields pass their checks.
    setEnterInField(EnterInField::Close);
    ui::nameControls(*this);
}

void Shc1102Dialog::checkPassword() {
    takeIn();
    const auto finish = [this](const QString& message) {
        ui::appNotice(message);
        showMembers();
    };
    const auto tag = reader_->requestShc1102(readerapi::RequestMode::IdleOnly);
    if (!tag)
        return finish(tag.status() == readerapi::status::kNoCard ? tr("无卡，请放卡在感应区内!!")
                                                                 : tr("寻卡错误!!"));
    if (*tag != kShc1102TagType) return finish(tr("此卡不是ShC1102卡"));
    if (password_.size() != kWordDigits) return finish(tr("密码长度错误，必须为8位"));
    // A password that is not eight hexadecimal digits cannot be the card's: it is not sent.
    const auto password = wordOf(password_);
    const bool checked = password && reader_->authShc1102(*password) == 0;
    finish(checked ? tr("核对密码成功！！") : tr("核对密码错误！！"));
}

void Shc1102Dialog::read() {
    takeIn();
    const auto block = blockByte(block_);
    const auto word =
        block ? reader_->readShc1102(*block) : readerapi::Result<readerapi::Reader::Word>::failure(5);
    if (!word) {
        ui::appNotice(tr("读卡错误！！"));
        showMembers();
        return;
    }
    data_ = QString::fromStdString(readerapi::toHex(*word));
    showMembers();
    ui::appNotice(tr("读卡成功!!!"));
}

void Shc1102Dialog::write() {
    takeIn();
    const auto finish = [this](const QString& message) {
        if (!message.isEmpty()) ui::appNotice(message);
        showMembers();
    };
    if (block_ == 0 || block_ == 1) return finish(tr("此卡为厂商数据块，不能修改"));
    if (block_ == kPasswordBlock &&
        ui::appMessageBox(tr("此卡为密码块，真的要修改吗？"), ui::Buttons::YesNo) != ui::Answer::Yes)
        return finish({});
    if (data_.size() < kWordDigits) return finish(tr("错误:数据长度应该为8"));
    // Data that is not hexadecimal is never written as whatever bytes it would leave.
    const auto block = blockByte(block_);
    const auto word = wordOf(data_);
    const bool written = block && word && reader_->writeShc1102(*block, *word) == 0;
    finish(written ? tr("写卡成功!!!") : tr("写卡错误"));
}

} // namespace cards
