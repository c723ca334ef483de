#include "mifare/block_read_write_dialog.h"

#include "cardrules/access_conditions.h"
#include "cardrules/block_rules.h"
#include "common/sector_layout.h"
#include "session/reader_text.h"
#include "ui/accessibility.h"
#include "ui/integer_text.h"
#include "ui/message_boxes.h"
#include "ui/typing_limit.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace mifare {

namespace {

// The block field reads a number of at most nine characters.
constexpr int kBlockFieldLength = 9;

void warningBox(QWidget* owner, const QString& text) {
    ui::windowMessageBox(owner, text, BlockReadWriteDialog::tr("Warning"), ui::Buttons::Ok,
                         ui::Icon::Exclamation);
}

} // namespace

BlockReadWriteDialog::BlockReadWriteDialog(QWidget* parent) : CDialog(parent) {
    setWindowTitle(tr("Card Read and Write"));
    setObjectName(QStringLiteral("blockReadWriteDialog"));
    for (auto [edit, label, name] :
         {std::tuple{&blockEdit, &blockLabel, "blockEdit"}, std::tuple{&asciiEdit, &asciiLabel, "asciiEdit"},
          std::tuple{&hexEdit, &hexLabel, "hexEdit"}, std::tuple{&accessLine, &accessLabel, "accessLine"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        label->setBuddy(edit);
        if (edit != &accessLine) ui::makeUpperCase(*edit);
    }
    blockEdit.setMaxLength(kBlockFieldLength);
    accessLine.setReadOnly(true);
    rangeNote.setObjectName(QStringLiteral("rangeNote"));
    readButton.setObjectName(QStringLiteral("readButton"));
    readButton.setDefault(true);
    writeHexButton.setObjectName(QStringLiteral("writeHexButton"));
    writeAsciiButton.setObjectName(QStringLiteral("writeAsciiButton"));
    exitButton.setObjectName(QStringLiteral("exitButton"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(&blockLabel, 0, 0);
    grid->addWidget(&blockEdit, 0, 1);
    grid->addWidget(&rangeNote, 0, 2);
    grid->addWidget(&asciiLabel, 1, 0);
    grid->addWidget(&asciiEdit, 1, 1, 1, 2);
    grid->addWidget(&hexLabel, 2, 0);
    grid->addWidget(&hexEdit, 2, 1, 1, 2);
    grid->addWidget(&accessLabel, 3, 0);
    grid->addWidget(&accessLine, 3, 1, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {&readButton, &writeHexButton, &writeAsciiButton, &exitButton})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 4, 1);
    hexEdit.setMinimumWidth(hexEdit.fontMetrics().horizontalAdvance(QString(34, u'D')));
    accessLine.setMinimumWidth(accessLine.fontMetrics().horizontalAdvance(QString(64, u'a')));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(&readButton, &QPushButton::clicked, this, &BlockReadWriteDialog::read);
    connect(&writeHexButton, &QPushButton::clicked, this, &BlockReadWriteDialog::writeHex);
    connect(&writeAsciiButton, &QPushButton::clicked, this, &BlockReadWriteDialog::writeAscii);
    connect(&exitButton, &QPushButton::clicked, this, &BlockReadWriteDialog::reject);
    ui::nameControls(*this);
}

void BlockReadWriteDialog::takeFrom(const session::ReaderSession& session) {
    reader_ = &session.reader;
    cardType_ = session.cardType;
    sector_ = session.sectorNo;
}

void BlockReadWriteDialog::initDialog() {
    const cardrules::BlockRange range = cardrules::blockRange(cardType_, sector_);
    blockEdit.setText(QString::number(range.first));
    rangeNote.setText(tr("Address Range%1-%2").arg(range.first).arg(range.last));
    // Limits on typing only: a read of another card type shows more.
    ui::limitTyping(hexEdit, cardrules::hexDigits(cardType_));
    ui::limitTyping(asciiEdit, cardrules::asciiCharacters(cardType_));
    CDialog::initDialog();
}

void BlockReadWriteDialog::read() {
    const auto block = static_cast<std::uint8_t>(ui::leadingInt(blockEdit.text()));
    const auto bytes = reader_->read(block);
    if (!bytes) {
        ui::informationBox(this, tr("Read Error=%1").arg(bytes.status()));
        return;
    }
    const auto digits = reader_->readHex(block);
    if (!digits) {
        ui::informationBox(this, tr("Read Error=%1").arg(digits.status()));
        return;
    }
    // The other card types show eight bytes a read.
    const int shown = cardrules::bytesShown(cardType_);
    const auto end = std::find(bytes->begin(), bytes->begin() + shown, std::uint8_t{0});
    asciiEdit.setText(session::fromReaderText(std::string_view(
        reinterpret_cast<const char*>(bytes->data()), static_cast<std::size_t>(end - bytes->begin()))));
    hexEdit.setText(QString::fromStdString(*digits).left(2 * shown));
    showAccessConditions(block, *bytes);
}

void BlockReadWriteDialog::showAccessConditions(int block, const readerapi::Block& trailer) {
    accessLine.clear();
    if (!cardrules::hasSectors(cardType_) || !common::SectorLayout::of(cardType_).isTrailer(block)) return;
    const auto conditions = cardrules::AccessConditions::ofTrailer(trailer);
    const bool large =
        common::SectorLayout::of(cardType_).blocksIn(common::SectorLayout::of(cardType_).sectorOf(block)) >
        common::SectorLayout::kSmallSectorBlocks;
    accessLine.setText(conditions ? conditions->describe(large) : QStringLiteral("access bits not readable"));
}

std::optional<int> BlockReadWriteDialog::blockToWrite(const std::function<bool()>& malformed) {
    const int block = ui::leadingInt(blockEdit.text());
    if (!cardrules::isKeyBlock(cardType_, sector_, block)) return block;
    // Malformed access bits would lock a MIFARE sector on the card for good.
    // The other card types have no trailer: their key blocks only ask.
    if (cardrules::hasSectors(cardType_) && malformed()) {
        warningBox(this, cardrules::malformedAccessBitsMessage());
        return std::nullopt;
    }
    const auto answer = ui::windowMessageBox(
        this, QStringLiteral("The Block you want to write stores the key,sure to write?"), tr("Warning"),
        ui::Buttons::OkCancel, ui::Icon::Exclamation);
    if (answer != ui::Answer::Ok) return std::nullopt;
    return block;
}

bool BlockReadWriteDialog::lengthRefused(bool wrong) {
    if (wrong) warningBox(this, QStringLiteral("Length that you write is wrong!"));
    return wrong;
}

void BlockReadWriteDialog::report(std::int16_t status) {
    ui::informationBox(this, status == 0 ? tr("Write OK!") : tr("Write Error!"));
}

void BlockReadWriteDialog::writeHex() {
    const auto digits = cardrules::hexBlockToWrite(cardType_, hexEdit.text());
    const auto block = blockToWrite([&] { return digits && cardrules::hasMalformedAccessBits(*digits); });
    if (!block || lengthRefused(!digits)) return;
    report(reader_->writeHex(static_cast<std::uint8_t>(*block), digits->toStdString()));
}

void BlockReadWriteDialog::writeAscii() {
    const auto [bytes, notInGbk] = cardrules::asciiBlockToWrite(cardType_, asciiEdit.text());
    const auto block = blockToWrite([&] { return bytes && cardrules::hasMalformedAccessBits(*bytes); });
    if (!block) return;
    if (notInGbk) return warningBox(this, session::notInGbkMessage(*notInGbk));
    if (lengthRefused(!bytes)) return;
    report(reader_->write(static_cast<std::uint8_t>(*block), *bytes));
}

} // namespace mifare
