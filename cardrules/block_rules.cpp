#include "cardrules/block_rules.h"

#include "cardrules/access_conditions.h"
#include "common/gbk_text.h"
#include "common/sector_layout.h"

#include <QRegularExpression>

#include <algorithm>

namespace cardrules {

using common::CardType;

bool hasSectors(CardType type) {
    return common::SectorLayout::of(type).sectorCount() > 0;
}

BlockRange blockRange(CardType type, int sector) {
    if (!hasSectors(type)) return {0, 12};
    // The S70's large sectors; any other sector number counts in fours,
    // also one past the card's last sector.
    const common::SectorLayout layout = common::SectorLayout::of(type);
    if (type == CardType::MifareS70 && layout.hasSector(sector))
        return {layout.firstBlock(sector), layout.trailer(sector)};
    return {4 * sector, 4 * sector + 3};
}

int hexDigits(CardType type) {
    return hasSectors(type) ? 32 : 8;
}

int asciiCharacters(CardType type) {
    return hasSectors(type) ? 16 : 4;
}

int bytesShown(CardType type) {
    return hasSectors(type) ? 16 : 8;
}

bool isKeyBlock(CardType type, int lastSector, int block) {
    if (!hasSectors(type)) return block >= 6 && block <= 9;
    // C++'s remainder takes the dividend's sign: a negative block is never a key block.
    const bool largeSector = type == CardType::MifareS70 &&
                             lastSector >= common::SectorLayout::kFirstLargeSector &&
                             lastSector < common::SectorLayout::of(type).sectorCount();
    return largeSector ? block % 16 == 15 : block % 4 == 3;
}

std::optional<QString> hexBlockToWrite(CardType type, const QString& digits) {
    if (digits.size() != hexDigits(type)) return std::nullopt;
    return digits + QString(32 - digits.size(), u'F');
}

AsciiBlock asciiBlockToWrite(CardType type, const QString& text) {
    const auto gbk = common::toGbk(text.toStdString());
    if (const auto* bad = std::get_if<common::NotInGbk>(&gbk))
        return {std::nullopt, QString::fromStdString(bad->character)};
    const auto& bytes = std::get<std::string>(gbk);
    if (bytes.size() != static_cast<std::size_t>(asciiCharacters(type))) return {};
    readerapi::Block block{};
    block.fill('F');
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return {block, std::nullopt};
}

bool hasMalformedAccessBits(const readerapi::Block& trailer) {
    return !AccessConditions::ofTrailer(trailer);
}

bool hasMalformedAccessBits(const QString& digits) {
    if (digits.size() != 32) return false;
    const auto bytes = readerapi::fromHex(digits.toStdString());
    if (!bytes || bytes->size() != 16) return false;
    readerapi::Block block{};
    std::copy(bytes->begin(), bytes->end(), block.begin());
    return hasMalformedAccessBits(block);
}

bool hasMalformedAccessBytes(const QString& digits) {
    if (digits.size() != 8) return false;
    const auto bytes = readerapi::fromHex(digits.toStdString());
    return bytes && bytes->size() == 4 &&
           !AccessConditions::decode(std::span<const std::uint8_t, 4>(bytes->data(), 4));
}

QString malformedAccessBitsMessage() {
    return QStringLiteral("The access bits of this trailer do not match their inverted copy: the card would "
                          "lock the sector for good. Nothing was written.");
}

bool freezesSector(const readerapi::Block& trailer) {
    const auto access = AccessConditions::ofTrailer(trailer);
    if (!access) return false;
    const bool keyB = !access->keyBReadable();
    const auto anyKey = [&](common::Who who) {
        return (who & common::KeyA) != 0 || (keyB && (who & common::KeyB) != 0);
    };
    if (anyKey(access->trailer().accessWrite)) return false;
    for (int group = 0; group < AccessConditions::kTrailerGroup; ++group)
        if (anyKey(access->data(group).write)) return false;
    return true;
}

bool freezesSector(const QString& hexDigits) {
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!digits.match(hexDigits).hasMatch()) return false;
    const QByteArray bytes = QByteArray::fromHex(hexDigits.toLatin1());
    readerapi::Block trailer{};
    std::copy(bytes.begin(), bytes.end(), trailer.begin());
    return freezesSector(trailer);
}

QString freezesSectorMessage() {
    return QStringLiteral(
        "The access bits of this trailer freeze its sector for good: no key could change them "
        "again, nor write a data block.");
}

} // namespace cardrules
