#include "dump/image_diff.h"

#include "cardrules/access_conditions.h"
#include "common/access_bits.h"
#include "common/image_file.h"
#include "dump/card_transfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace dump {

namespace {

using common::CardImage;
using common::ImageBlock;
using common::SectorLayout;

constexpr std::uint8_t kMadAnnounced = 0x80; // bit 7 of the general purpose byte
constexpr std::uint8_t kMadVersionBits = 0x03;
constexpr std::uint8_t kPublisherSectorBits = 0x3F;
constexpr int kMad2Sector = 16;
constexpr int kFourKBlocks = 256;

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::string hexByte(std::uint8_t byte) {
    return hex(std::span(&byte, 1));
}

std::string hex16(std::uint16_t word) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(word >> 8),
                                            static_cast<std::uint8_t>(word & 0xFF)};
    return hex(bytes);
}

const ImageBlock& blockOf(const CardImage& image, int block) {
    return image.blocks[static_cast<std::size_t>(block)];
}

std::optional<ImageBlock> readBlock(const CardImage& image, int block) {
    if (image.isUnread(block)) return std::nullopt;
    return blockOf(image, block);
}

std::string who(common::Who rights) {
    switch (rights) {
    case common::KeyA:
        return "A";
    case common::KeyB:
        return "B";
    case common::Either:
        return "A|B";
    case common::Never:
        break;
    }
    return "never";
}

// Read and write always said, "never" when nobody may; increment and
// decrement only where someone may, as they matter to value blocks alone.
std::string dataWords(const common::DataRights& r) {
    std::string words = "read " + who(r.read) + ", write " + who(r.write);
    if (r.increment != common::Never) words += ", increment " + who(r.increment);
    if (r.decrementTransferRestore != common::Never)
        words += ", decrement " + who(r.decrementTransferRestore);
    return words;
}

std::string trailerWords(const common::TrailerRights& t) {
    return "key A write " + who(t.keyAWrite) + ", access bits read " + who(t.accessRead) +
           ", access bits write " + who(t.accessWrite) + ", key B read " + who(t.keyBRead) +
           ", key B write " + who(t.keyBWrite);
}

// The conditions that set a data block up as a value block (001 and 110):
// it may be decremented, and written no longer as plain data by key A. The
// transport condition 000 allows everything and says nothing of the block.
bool isValueCondition(std::uint8_t condition) {
    return condition == 1 || condition == 6;
}

BlockRights rightsOf(const CardImage& image, int block) {
    const SectorLayout layout = image.layout();
    const int trailer = layout.trailer(layout.sectorOf(block));
    BlockRights rights;
    if (image.isUnread(trailer)) {
        rights.words = "unknown: the trailer was not read";
        return rights;
    }
    const auto access = cardrules::AccessConditions::ofTrailer(blockOf(image, trailer));
    if (!access) {
        rights.state = BlockRights::State::Malformed;
        rights.words = "none: the access bits are malformed, which locks the sector";
        return rights;
    }
    const int group = layout.accessGroup(block);
    rights.state = BlockRights::State::Known;
    rights.condition = access->condition(group);
    rights.words = group == cardrules::AccessConditions::kTrailerGroup ? trailerWords(access->trailer())
                                                                       : dataWords(access->data(group));
    return rights;
}

std::optional<std::string> accessLine(const CardImage& image, int sector) {
    const SectorLayout layout = image.layout();
    const int trailer = layout.trailer(sector);
    if (image.isUnread(trailer)) return std::nullopt;
    const auto access = cardrules::AccessConditions::ofTrailer(blockOf(image, trailer));
    if (!access) return "malformed access bits: the sector is locked";
    return access->describe(layout.blocksIn(sector) == SectorLayout::kLargeSectorBlocks).toStdString();
}

bool madsDiffer(const MadSide& a, const MadSide& b) {
    if (a.state != b.state) return true;
    return a.state == MadSide::State::Present && (a.mad != b.mad || a.purposeByte != b.purposeByte);
}

std::optional<std::array<std::uint8_t, 4>> serialOf(const CardImage& image) {
    if (image.isUnread(0) && image.serial == std::array<std::uint8_t, 4>{}) return std::nullopt;
    return image.serial;
}

} // namespace

ManufacturerBlock decodeManufacturerBlock(const ImageBlock& block) {
    ManufacturerBlock m;
    std::copy_n(block.begin(), m.serial.size(), m.serial.begin());
    m.bcc = block[4];
    m.expectedBcc = static_cast<std::uint8_t>(block[0] ^ block[1] ^ block[2] ^ block[3]);
    m.sak = block[5];
    m.atqa = static_cast<std::uint16_t>(block[6] | block[7] << 8);
    return m;
}

ValueBlock decodeValueBlock(const ImageBlock& block) {
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 |
                                          static_cast<std::uint32_t>(block[at + 3]) << 24);
    };
    ValueBlock v;
    v.value = static_cast<std::int32_t>(word(0));
    v.address = block[12];
    if (word(4) != ~word(0))
        v.flaw = "the inverted value does not match";
    else if (word(8) != word(0))
        v.flaw = "the two copies of the value differ";
    else if (block[14] != block[12] || block[13] != static_cast<std::uint8_t>(~block[12]) ||
             block[15] != static_cast<std::uint8_t>(~block[12]))
        v.flaw = "the address bytes do not match";
    return v;
}

std::uint8_t madCrc(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0xC7;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? crc << 1 ^ 0x1D : crc << 1);
    }
    return crc;
}

std::string applicationName(std::uint16_t application) {
    switch (application) {
    case 0x0000:
        return "free";
    case 0x0001:
        return "defect";
    case 0x0002:
        return "reserved";
    case 0x0003:
        return "additional directory information";
    case 0x0004:
        return "card holder information";
    case 0x0005:
        return "not applicable";
    case 0xE103:
        return "NDEF";
    default:
        return {};
    }
}

MadSide madOf(const CardImage& image, int version) {
    const SectorLayout layout = image.layout();
    MadSide side;
    const int trailer0 = layout.trailer(0);
    if (image.isUnread(trailer0)) {
        side.state = MadSide::State::NotRead;
        return side;
    }
    side.purposeByte = blockOf(image, trailer0)[9];
    const int announced = side.purposeByte & kMadAnnounced ? side.purposeByte & kMadVersionBits : 0;
    const bool present = version == 1 ? announced == 1 || announced == 2
                                      : announced == 2 && layout.blockCount() == kFourKBlocks;
    if (!present) return side;
    // Version 1: blocks 1 and 2 of sector 0; version 2: the first three blocks of sector 16.
    const int first = version == 1 ? 1 : layout.firstBlock(kMad2Sector);
    const int count = version == 1 ? 2 : 3;
    std::vector<std::uint8_t> bytes;
    for (int b = first; b < first + count; ++b) {
        if (image.isUnread(b)) {
            side.state = MadSide::State::NotRead;
            return side;
        }
        bytes.insert(bytes.end(), blockOf(image, b).begin(), blockOf(image, b).end());
    }
    side.state = MadSide::State::Present;
    side.mad.crc = bytes[0];
    side.mad.info = bytes[1];
    side.mad.expectedCrc = madCrc(std::span(bytes).subspan(1));
    side.mad.firstSector = version == 1 ? 1 : kMad2Sector + 1;
    // Each entry: the application code, then the function cluster code.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        side.mad.applications.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return side;
}

common::SectorKeys knownKeys(const CardImage& image, int sector) {
    const int trailer = image.layout().trailer(sector);
    const bool trailerRead = !image.isUnread(trailer);
    const ImageBlock& t = blockOf(image, trailer);
    const auto fromTrailer = [&](std::size_t at) {
        common::FoundKey key{true, {}};
        std::copy_n(t.begin() + static_cast<std::ptrdiff_t>(at), key.bytes.size(), key.bytes.begin());
        return key;
    };
    const bool recordsKeys =
        std::ranges::any_of(image.keys, [](const common::SectorKeys& k) { return k.a.known || k.b.known; });
    if (!recordsKeys)
        return trailerRead ? common::SectorKeys{fromTrailer(0), fromTrailer(10)} : common::SectorKeys{};
    common::SectorKeys known = image.keys[static_cast<std::size_t>(sector)];
    if (!known.b.known && trailerRead) {
        // Where the card gives key B out, the trailer holds it as data.
        const auto access = cardrules::AccessConditions::ofTrailer(t);
        if (access && access->keyBReadable()) known.b = fromTrailer(10);
    }
    if (!known.a.known) known.a.bytes = {};
    if (!known.b.known) known.b.bytes = {};
    return known;
}

bool ImageDiff::equal() const {
    return blocksDiffering == 0 && std::ranges::all_of(sectors, &SectorDiff::identical);
}

ImageDiff compareImages(const CardImage& a, const CardImage& b) {
    if (a.type != b.type) throw std::invalid_argument("images of two card types cannot be compared");
    const SectorLayout layout = a.layout();
    ImageDiff diff;
    diff.type = a.type;
    diff.serialA = serialOf(a);
    diff.serialB = serialOf(b);
    diff.blockCount = layout.blockCount();
    for (int s = 0; s < layout.sectorCount(); ++s) {
        SectorDiff sector;
        sector.sector = s;
        sector.firstBlock = layout.firstBlock(s);
        sector.lastBlock = layout.trailer(s);

        const common::SectorKeys keysA = knownKeys(a, s);
        const common::SectorKeys keysB = knownKeys(b, s);
        const auto key = [](const common::FoundKey& k) {
            return k.known ? std::optional(k.bytes) : std::nullopt;
        };
        if (keysA.a != keysB.a) sector.keys.push_back({'A', key(keysA.a), key(keysB.a)});
        if (keysA.b != keysB.b) sector.keys.push_back({'B', key(keysA.b), key(keysB.b)});

        for (int block = sector.firstBlock; block <= sector.lastBlock; ++block) {
            BlockDiff d;
            d.block = block;
            d.kind = block == 0                  ? BlockDiff::Kind::Manufacturer
                     : block == sector.lastBlock ? BlockDiff::Kind::Trailer
                                                 : BlockDiff::Kind::Data;
            d.a = readBlock(a, block);
            d.b = readBlock(b, block);
            d.contentsDiffer = d.a != d.b;
            d.rightsA = rightsOf(a, block);
            d.rightsB = rightsOf(b, block);
            if (!d.a && !d.b) ++sector.unreadInBoth;
            if (d.a.has_value() != d.b.has_value()) ++diff.readInOneOnly;
            if (d.contentsDiffer) ++sector.blocksDiffering;
            if (!d.contentsDiffer && !d.rightsDiffer()) continue;

            if (d.contentsDiffer && d.kind == BlockDiff::Kind::Manufacturer) {
                if (d.a) d.manufacturerA = decodeManufacturerBlock(*d.a);
                if (d.b) d.manufacturerB = decodeManufacturerBlock(*d.b);
            }
            if (d.contentsDiffer && d.kind == BlockDiff::Kind::Data) {
                const auto valueLike = [](const std::optional<ImageBlock>& bytes, const BlockRights& rights) {
                    return bytes && (decodeValueBlock(*bytes).wellFormed() ||
                                     (rights.state == BlockRights::State::Known &&
                                      isValueCondition(rights.condition)));
                };
                if (valueLike(d.a, d.rightsA) || valueLike(d.b, d.rightsB)) {
                    if (d.a) d.valueA = decodeValueBlock(*d.a);
                    if (d.b) d.valueB = decodeValueBlock(*d.b);
                }
            }
            sector.blocks.push_back(std::move(d));
        }
        sector.accessA = accessLine(a, s);
        sector.accessB = accessLine(b, s);

        const int madVersion = s == 0 ? 1 : s == kMad2Sector && diff.blockCount == kFourKBlocks ? 2 : 0;
        if (madVersion != 0) {
            MadDiff mad{madVersion, madOf(a, madVersion), madOf(b, madVersion)};
            if (madsDiffer(mad.a, mad.b)) sector.mad = std::move(mad);
        }
        diff.blocksDiffering += sector.blocksDiffering;
        diff.unreadInBoth += sector.unreadInBoth;
        diff.sectors.push_back(std::move(sector));
    }
    return diff;
}

// ---------------------------------------------------------------------------
// Text for an operator.

namespace {

std::string number(int n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string percent(int count, int whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", whole == 0 ? 0.0 : 100.0 * count / whole);
    return text;
}

std::string serialText(const std::optional<std::array<std::uint8_t, 4>>& serial) {
    return serial ? "card " + hex(*serial) : std::string("card serial number unknown");
}

std::string keyText(const std::optional<common::SectorKey>& key) {
    return key ? hex(*key) : std::string("unknown");
}

std::string manufacturerText(const ManufacturerBlock& m) {
    return "serial " + hex(m.serial) + ", BCC " + hexByte(m.bcc) +
           (m.bccGood() ? " good" : " bad (should be " + hexByte(m.expectedBcc) + ")") + ", SAK " +
           hexByte(m.sak) + ", ATQA " + hex16(m.atqa);
}

std::string valueText(const ValueBlock& v) {
    return "value " + std::to_string(v.value) + ", address " + std::to_string(v.address) +
           (v.wellFormed() ? ", well formed" : ", not well formed: " + v.flaw);
}

std::string applicationText(std::uint16_t application) {
    const std::string name = applicationName(application);
    return name.empty() ? hex16(application) : hex16(application) + ' ' + name;
}

std::string madSideText(const MadSide& side) {
    switch (side.state) {
    case MadSide::State::NotRead:
        return "unknown: not read";
    case MadSide::State::Absent:
        return "none (general purpose byte " + hexByte(side.purposeByte) + ")";
    case MadSide::State::Present:
        break;
    }
    const Mad& mad = side.mad;
    const int publisher = mad.info & kPublisherSectorBits;
    return "general purpose byte " + hexByte(side.purposeByte) + ", CRC " + hexByte(mad.crc) +
           (mad.crcGood() ? " good" : " bad (should be " + hexByte(mad.expectedCrc) + ")") + ", info " +
           hexByte(mad.info) + ": " +
           (publisher == 0 ? std::string("no card publisher sector")
                           : "card publisher sector " + std::to_string(publisher));
}

// One side's entry for a sector in the MAD: its application, or why there is none.
std::string entryText(const MadSide& side, std::size_t entry) {
    if (side.state == MadSide::State::NotRead) return "unknown";
    if (side.state == MadSide::State::Absent) return "none";
    return applicationText(side.mad.applications[entry]);
}

void madText(std::string& out, const MadDiff& mad) {
    out += "  MAD v" + std::to_string(mad.version) + "\n";
    out += "    A  " + madSideText(mad.a) + "\n";
    out += "    B  " + madSideText(mad.b) + "\n";
    const MadSide& present = mad.a.state == MadSide::State::Present ? mad.a : mad.b;
    if (present.state != MadSide::State::Present) return;
    for (std::size_t i = 0; i < present.mad.applications.size(); ++i) {
        const std::string a = entryText(mad.a, i);
        const std::string b = entryText(mad.b, i);
        if (a != b)
            out += "    sector " + std::to_string(present.mad.firstSector + static_cast<int>(i)) + ": " + a +
                   " -> " + b + "\n";
    }
}

std::string sideText(const std::optional<ImageBlock>& bytes, const std::optional<ManufacturerBlock>& m,
                     const std::optional<ValueBlock>& v) {
    if (!bytes) return "unknown: not read";
    std::string text = hex(*bytes);
    if (m) text += "  " + manufacturerText(*m);
    if (v) text += "  " + valueText(*v);
    return text;
}

void blockText(std::string& out, const BlockDiff& d) {
    out += "  block " + std::to_string(d.block);
    if (d.kind == BlockDiff::Kind::Manufacturer) out += " (manufacturer)";
    if (d.kind == BlockDiff::Kind::Trailer) out += " (trailer)";
    out += "\n";
    if (d.contentsDiffer) {
        out += "    A  " + sideText(d.a, d.manufacturerA, d.valueA) + "\n";
        out += "    B  " + sideText(d.b, d.manufacturerB, d.valueB) + "\n";
    }
    if (d.rightsDiffer()) {
        out += "    access  " + d.rightsA.words + "\n";
        out += "        ->  " + d.rightsB.words + "\n";
    }
}

std::string sectorHeading(const SectorDiff& s) {
    std::string text = "sector " + std::to_string(s.sector) + " (blocks " + std::to_string(s.firstBlock) +
                       "-" + std::to_string(s.lastBlock) + "): ";
    const int blocks = s.lastBlock - s.firstBlock + 1;
    if (s.identical())
        return text + (s.unreadInBoth == blocks ? "no difference, not read in either image"
                       : s.unreadInBoth > 0     ? "identical, " + number(s.unreadInBoth, "block", "blocks") +
                                                  " read in neither image"
                                            : "identical");
    if (s.blocksDiffering == 0)
        text += "the keys differ";
    else
        text += number(s.blocksDiffering, "block differs", "blocks differ");
    if (s.unreadInBoth > 0) text += ", " + std::to_string(s.unreadInBoth) + " read in neither image";
    return text;
}

// Bytes in hexadecimal digits, null when unknown.
template <std::size_t N> QJsonValue jsonHex(const std::optional<std::array<std::uint8_t, N>>& bytes) {
    return bytes ? QJsonValue(QString::fromStdString(hex(*bytes))) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonText(const std::optional<std::string>& text) {
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue::Null;
}

QJsonObject pair(QJsonValue a, QJsonValue b) {
    return {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}};
}

QJsonValue jsonRights(const BlockRights& r) {
    switch (r.state) {
    case BlockRights::State::TrailerNotRead:
        return QJsonValue::Null;
    case BlockRights::State::Malformed:
        return QJsonObject{{QStringLiteral("condition"), QJsonValue::Null},
                           {QStringLiteral("rights"), QString::fromStdString(r.words)}};
    case BlockRights::State::Known:
        break;
    }
    return QJsonObject{{QStringLiteral("condition"), r.condition},
                       {QStringLiteral("rights"), QString::fromStdString(r.words)}};
}

QJsonValue jsonManufacturer(const std::optional<ManufacturerBlock>& m) {
    if (!m) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("serial"), QString::fromStdString(hex(m->serial))},
                       {QStringLiteral("bcc"), QString::fromStdString(hexByte(m->bcc))},
                       {QStringLiteral("expectedBcc"), QString::fromStdString(hexByte(m->expectedBcc))},
                       {QStringLiteral("bccGood"), m->bccGood()},
                       {QStringLiteral("sak"), QString::fromStdString(hexByte(m->sak))},
                       {QStringLiteral("atqa"), QString::fromStdString(hex16(m->atqa))}};
}

QJsonValue jsonValue(const std::optional<ValueBlock>& v) {
    if (!v) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("value"), static_cast<qint64>(v->value)},
                       {QStringLiteral("address"), v->address},
                       {QStringLiteral("wellFormed"), v->wellFormed()},
                       {QStringLiteral("flaw"),
                        v->wellFormed() ? QJsonValue::Null : QJsonValue(QString::fromStdString(v->flaw))}};
}

QJsonObject jsonMadSide(const MadSide& side) {
    static const char* const kStates[] = {"present", "absent", "not read"};
    QJsonObject o{{QStringLiteral("state"), QString::fromLatin1(kStates[static_cast<int>(side.state)])}};
    if (side.state == MadSide::State::NotRead) return o;
    o[QStringLiteral("purposeByte")] = QString::fromStdString(hexByte(side.purposeByte));
    if (side.state == MadSide::State::Absent) return o;
    const Mad& mad = side.mad;
    o[QStringLiteral("crc")] = QString::fromStdString(hexByte(mad.crc));
    o[QStringLiteral("expectedCrc")] = QString::fromStdString(hexByte(mad.expectedCrc));
    o[QStringLiteral("crcGood")] = mad.crcGood();
    o[QStringLiteral("info")] = QString::fromStdString(hexByte(mad.info));
    o[QStringLiteral("publisherSector")] = mad.info & kPublisherSectorBits;
    QJsonArray applications;
    for (std::size_t i = 0; i < mad.applications.size(); ++i)
        applications.append(QJsonObject{
            {QStringLiteral("sector"), mad.firstSector + static_cast<int>(i)},
            {QStringLiteral("aid"), QString::fromStdString(hex16(mad.applications[i]))},
            {QStringLiteral("name"), QString::fromStdString(applicationName(mad.applications[i]))}});
    o[QStringLiteral("applications")] = applications;
    return o;
}

QJsonObject jsonSector(const SectorDiff& s) {
    static const char* const kKinds[] = {"manufacturer", "data", "trailer"};
    QJsonArray keys;
    for (const KeyChange& k : s.keys)
        keys.append(QJsonObject{{QStringLiteral("key"), QString(QChar::fromLatin1(k.key))},
                                {QStringLiteral("a"), jsonHex(k.a)},
                                {QStringLiteral("b"), jsonHex(k.b)}});
    QJsonArray blocks;
    for (const BlockDiff& d : s.blocks) {
        QJsonObject block{{QStringLiteral("block"), d.block},
                          {QStringLiteral("kind"), QString::fromLatin1(kKinds[static_cast<int>(d.kind)])},
                          {QStringLiteral("contentsDiffer"), d.contentsDiffer},
                          {QStringLiteral("bytes"), pair(jsonHex(d.a), jsonHex(d.b))},
                          {QStringLiteral("accessDiffers"), d.rightsDiffer()},
                          {QStringLiteral("access"), pair(jsonRights(d.rightsA), jsonRights(d.rightsB))}};
        if (d.manufacturerA || d.manufacturerB)
            block[QStringLiteral("manufacturer")] =
                pair(jsonManufacturer(d.manufacturerA), jsonManufacturer(d.manufacturerB));
        if (d.valueA || d.valueB)
            block[QStringLiteral("value")] = pair(jsonValue(d.valueA), jsonValue(d.valueB));
        blocks.append(block);
    }
    QJsonObject sector{{QStringLiteral("sector"), s.sector},
                       {QStringLiteral("firstBlock"), s.firstBlock},
                       {QStringLiteral("lastBlock"), s.lastBlock},
                       {QStringLiteral("identical"), s.identical()},
                       {QStringLiteral("blocksDiffering"), s.blocksDiffering},
                       {QStringLiteral("unreadInBoth"), s.unreadInBoth},
                       {QStringLiteral("keys"), keys},
                       {QStringLiteral("access"), pair(jsonText(s.accessA), jsonText(s.accessB))},
                       {QStringLiteral("blocks"), blocks},
                       {QStringLiteral("mad"), QJsonValue::Null}};
    if (s.mad)
        sector[QStringLiteral("mad")] = QJsonObject{{QStringLiteral("version"), s.mad->version},
                                                    {QStringLiteral("a"), jsonMadSide(s.mad->a)},
                                                    {QStringLiteral("b"), jsonMadSide(s.mad->b)}};
    return sector;
}

} // namespace

std::string diffText(const ImageDiff& diff, const std::string& nameA, const std::string& nameB,
                     bool hideIdentical) {
    const std::string family = common::cardFamily(diff.type).chosenName;
    std::string out = "A: " + nameA + " (" + family + ", " + serialText(diff.serialA) + ")\n";
    out += "B: " + nameB + " (" + family + ", " + serialText(diff.serialB) + ")\n";
    out += std::to_string(diff.blocksDiffering) + " of " + std::to_string(diff.blockCount) +
           " blocks differ (" + percent(diff.blocksDiffering, diff.blockCount) + ")";
    if (diff.readInOneOnly > 0)
        out += ", " + std::to_string(diff.readInOneOnly) + " of them read in only one image";
    if (diff.unreadInBoth > 0)
        out += "; " + number(diff.unreadInBoth, "block", "blocks") + " read in neither";
    const auto keysDiffer =
        std::ranges::count_if(diff.sectors, [](const SectorDiff& s) { return !s.keys.empty(); });
    if (keysDiffer > 0)
        out += "; the keys differ in " + number(static_cast<int>(keysDiffer), "sector", "sectors");
    out += "\n";
    for (const SectorDiff& s : diff.sectors) {
        if (hideIdentical && s.identical()) continue;
        out += "\n" + sectorHeading(s) + "\n";
        for (const KeyChange& k : s.keys)
            out += std::string("  key ") + k.key + ": " + keyText(k.a) + " -> " + keyText(k.b) + "\n";
        for (const BlockDiff& d : s.blocks)
            blockText(out, d);
        if (s.mad) madText(out, *s.mad);
    }
    return out;
}

std::string diffJson(const ImageDiff& diff, const std::string& nameA, const std::string& nameB,
                     bool hideIdentical) {
    const QString card = QString::fromLatin1(common::cardFamily(diff.type).shortName);
    const auto image = [&](const std::string& name,
                           const std::optional<std::array<std::uint8_t, 4>>& serial) {
        return QJsonObject{{QStringLiteral("file"), QString::fromStdString(name)},
                           {QStringLiteral("card"), card},
                           {QStringLiteral("serial"), jsonHex(serial)}};
    };
    QJsonArray sectors;
    for (const SectorDiff& s : diff.sectors)
        if (!hideIdentical || !s.identical()) sectors.append(jsonSector(s));
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("taplab-image-diff")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("a"), image(nameA, diff.serialA)},
                           {QStringLiteral("b"), image(nameB, diff.serialB)},
                           {QStringLiteral("equal"), diff.equal()},
                           {QStringLiteral("blocks"), diff.blockCount},
                           {QStringLiteral("blocksDiffering"), diff.blocksDiffering},
                           {QStringLiteral("share"),
                            diff.blockCount == 0 ? 0.0 : double(diff.blocksDiffering) / diff.blockCount},
                           {QStringLiteral("readInOneOnly"), diff.readInOneOnly},
                           {QStringLiteral("unreadInBoth"), diff.unreadInBoth},
                           {QStringLiteral("sectors"), sectors}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

int runDiff(const std::string& a, const std::string& b, const DiffOptions& options, std::string& out,
            std::string& err) {
    out.clear();
    err.clear();
    for (const std::string& file : {a, b})
        if (!common::imageFormatOf(file)) {
            err = file + ": the extension says the format: .mfd, .bin, .eml or .json";
            return kDiffBadUsage;
        }
    if (options.type && !common::hasImage(*options.type)) {
        err = "the card type of an image is m1, s70 or fm11rf32";
        return kDiffBadUsage;
    }
    common::ImageParse parsed[2] = {common::readImageFile(a), common::readImageFile(b)};
    for (const common::ImageParse& p : parsed)
        if (!p.ok) {
            err = p.error;
            return kDiffBadFile;
        }
    const bool json[2] = {common::imageFormatOf(a) == common::ImageFormat::Json,
                          common::imageFormatOf(b) == common::ImageFormat::Json};
    // Raw bytes do not say which 4 KB card they are of: the type asked for
    // does, or else the JSON image beside them.
    std::optional<common::CardType> type = options.type;
    if (!type && json[0] != json[1]) type = parsed[json[0] ? 0 : 1].image.type;
    for (int i = 0; i < 2; ++i) {
        CardImage& image = parsed[i].image;
        if (json[i]) continue;
        if (type && SectorLayout::of(*type).blockCount() == image.layout().blockCount())
            image = *common::imageOfBytes(*type, image.bytes());
        markZeroTrailersUnread(image);
    }
    const CardImage& imageA = parsed[0].image;
    const CardImage& imageB = parsed[1].image;
    if (imageA.type != imageB.type) {
        err = a + " is an image of a " + common::cardFamily(imageA.type).chosenName + " card, " + b +
              " of a " + common::cardFamily(imageB.type).chosenName +
              " card: only images of one card type can be compared";
        if (!json[0] && !json[1] && imageA.blocks.size() == imageB.blocks.size())
            err += " (block 0 of a 4096-byte raw or .eml image tells an FM11RF32 from an S70 unless the type "
                   "is given)";
        return kDiffBadUsage;
    }
    const ImageDiff diff = compareImages(imageA, imageB);
    out = options.json ? diffJson(diff, a, b, options.hideIdentical)
                       : diffText(diff, a, b, options.hideIdentical);
    return diff.equal() ? kImagesEqual : kImagesDiffer;
}

} // namespace dump
