#include "cards/ultralight_dialog.h"

#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace cards {

namespace {

constexpr std::uint16_t kUltralightTag = 0x0044;
constexpr int kBlockDigits = 32;

void failed(const char* what, std::int16_t status) {
    ui::appNotice(QString::fromLatin1(what) + QStringLiteral(" Error:%1").arg(status));
}

} // namespace

UltralightDialog::UltralightDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("MF Ultra Light卡读写操作"));
    setObjectName(QStringLiteral("ultralightDialog"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (auto [edit, label, name] :
         {std::tuple{&pageEdit, &pageLabel, "pageEdit"}, std::tuple{&dataEdit, &dataLabel, "dataEdit"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignCenter);
        ui::makeUpperCase(*edit);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    dataEdit.setMinimumWidth(dataEdit.fontMetrics().horizontalAdvance(QString(16, u'D')));
    auto* buttons = new QHBoxLayout;
    for (auto [button, name] : {std::pair{&findButton, "findButton"}, std::pair{&readButton, "readButton"},
                                std::pair{&writeButton, "writeButton"}}) {
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    form().bindInt(pageEdit, page_);
    form().bindText(dataEdit, data_);

    connect(&findButton, &QPushButton::clicked, this, &UltralightDialog::find);
    connect(&readButton, &QPushButton::clicked, this, &UltralightDialog::read);
    connect(&writeButton, &QPushButton::clicked, this, &UltralightDialog::write);
    ui::nameControls(*this);
}

void UltralightDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    // A focused button takes Enter itself; from a field it is the form's OK.
    if (enter && plain) {
        accept();
        return;
    }
    CDialog::keyPressEvent(event);
}

bool UltralightDialog::pageInRange() const {
    if (page_ >= 0 && page_ < kPages) return true;
    ui::appNotice(tr("地址号溢出，必须为0-15"));
    return false;
}

void UltralightDialog::find() {
    const auto tag = reader_->request(readerapi::RequestMode::IdleOnly);
    if (!tag) {
        if (tag.status() == readerapi::status::kNoCard)
            ui::appNotice(tr("无卡"));
        else
            failed("vq_request", tag.status());
        return;
    }
    if (*tag != kUltralightTag) {
        ui::appNotice(tr("此卡不是 Ultra light 卡"));
        return;
    }
    const auto first = reader_->anticoll();
    if (!first) return failed("vq_anticoll", first.status());
    if (const auto size = reader_->select(*first); !size) return failed("vq_select", size.status());
    const auto second = reader_->anticoll2();
    if (!second) return failed("vq_anticoll2", second.status());
    if (const auto size = reader_->select2(*second); !size) return failed("vq_select2", size.status());
    ui::appNotice(tr("寻卡成功"));
}

void UltralightDialog::read() {
    takeIn();
    if (!pageInRange()) return;
    const auto digits = reader_->readHex(static_cast<std::uint8_t>(page_));
    if (!digits) return failed("read", digits.status());
    // The card answers four pages; only the one asked for is shown.
    data_ = QString::fromStdString(*digits).left(kPageDigits);
    showMembers();
    ui::appNotice(tr("读卡成功"));
}

void UltralightDialog::write() {
    takeIn();
    if (!pageInRange()) return;
    if (page_ < kFirstDataPage &&
        ui::windowMessageBox(this, tr("块%1不是数据块，确实要写吗？").arg(page_), {}, ui::Buttons::YesNo,
                             ui::Icon::Exclamation) != ui::Answer::Yes)
        return;
    if (data_.size() != kPageDigits) {
        ui::appNotice(tr("数据长度必须为8"));
        return;
    }
    // The write sends a whole block; the card keeps the first four bytes.
    const QString block = data_ + QString(kBlockDigits - kPageDigits, u'0');
    if (const auto status =
            reader_->writeHex(static_cast<std::uint8_t>(page_), block.toLatin1().toStdString()))
        return failed("write", status);
    showMembers();
    ui::appNotice(tr("写卡成功"));
}

} // namespace cards
