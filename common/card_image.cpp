#include "common/card_image.h"

#include <algorithm>

namespace common {

namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kBlockDigits = 2 * kBlockSize;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

ImageParse failure(std::string error) {
    return ImageParse::failed(std::move(error));
}

std::string familyName(CardType type) {
    return cardFamily(type).chosenName;
}

// The family of an image of this many bytes whose stated family is unknown.
std::optional<CardType> typeOfSize(std::size_t size, const ImageBlock& block0) {
    if (size == static_cast<std::size_t>(SectorLayout::of(CardType::MifareOne).blockCount()) * kBlockSize)
        return CardType::MifareOne;
    if (size == static_cast<std::size_t>(SectorLayout::of(CardType::MifareS70).blockCount()) * kBlockSize)
        return block0[5] == cardFamily(CardType::Fm11rf32).size ? CardType::Fm11rf32 : CardType::MifareS70;
    return std::nullopt;
}

std::string sizesText() {
    return "1024 bytes (64 blocks, MIFARE One) or 4096 bytes (256 blocks, S70 and FM11RF32)";
}

// The image of raw bytes for the expected family, or the family the size gives.
ImageParse imageOfRaw(std::span<const std::uint8_t> bytes, std::optional<CardType> type,
                      const std::string& what) {
    ImageBlock block0{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBlockSize), block0.begin());
    const auto sized = typeOfSize(bytes.size(), block0);
    if (!sized) return failure(what + ": an image holds " + sizesText());
    if (type && SectorLayout::of(*type).blockCount() != SectorLayout::of(*sized).blockCount())
        return failure(what + ": a " + familyName(*type) + " image holds " +
                       std::to_string(SectorLayout::of(*type).blockCount() * kBlockSize) + " bytes");
    ImageParse result;
    result.ok = true;
    result.image = *imageOfBytes(type.value_or(*sized), bytes);
    return result;
}

ImageParse parseRaw(std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    return imageOfRaw(bytes, type, "the file is " + std::to_string(bytes.size()) + " bytes long");
}

// Lines of 32 digits, ended by LF or CR LF; blanks and tabs at a line's end
// and empty lines at the file's end are let through.
ImageParse parseEml(std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    std::vector<std::uint8_t> raw;
    raw.reserve(bytes.size() / 2);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t lineStart = 0;
    int line = 0;
    int emptyLinesAt = 0; // the first of the empty lines seen since the last block, 0 when none
    while (lineStart < text.size()) {
        ++line;
        std::size_t end = text.find('\n', lineStart);
        if (end == std::string_view::npos) end = text.size();
        std::string_view digits = text.substr(lineStart, end - lineStart);
        lineStart = end + 1;
        while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ' || digits.back() == '\t'))
            digits.remove_suffix(1);
        if (digits.empty()) {
            if (emptyLinesAt == 0) emptyLinesAt = line;
            continue;
        }
        if (emptyLinesAt != 0)
            return failure("line " + std::to_string(emptyLinesAt) + " is empty: every block needs its line");
        if (digits.size() != kBlockDigits ||
            !std::ranges::all_of(digits, [](char c) { return hexValue(c) >= 0; }))
            return failure("line " + std::to_string(line) + " is not a block of 32 hexadecimal digits");
        for (std::size_t i = 0; i < kBlockDigits; i += 2)
            raw.push_back(static_cast<std::uint8_t>(hexValue(digits[i]) << 4 | hexValue(digits[i + 1])));
    }
    return imageOfRaw(raw, type, "the file holds " + std::to_string(raw.size() / kBlockSize) + " blocks");
}

std::string formatEml(const CardImage& image) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(image.blocks.size() * (kBlockDigits + 1));
    for (const ImageBlock& block : image.blocks) {
        for (std::uint8_t b : block) {
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        }
        text += '\n';
    }
    return text;
}

} // namespace

std::vector<int> CardImage::unreadSectors() const {
    std::vector<int> sectors;
    for (std::size_t b = 0; b < unread.size(); ++b) {
        const int sector = layout().sectorOf(static_cast<int>(b));
        if (unread[b] && (sectors.empty() || sectors.back() != sector)) sectors.push_back(sector);
    }
    return sectors;
}

std::vector<std::uint8_t> CardImage::bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(blocks.size() * kBlockSize);
    for (const ImageBlock& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

bool hasImage(CardType type) {
    return SectorLayout::of(type).sectorCount() > 0;
}

CardImage blankImage(CardType type) {
    CardImage image;
    image.type = type;
    const SectorLayout layout = SectorLayout::of(type);
    image.blocks.assign(static_cast<std::size_t>(layout.blockCount()), ImageBlock{});
    image.unread.assign(image.blocks.size(), 0);
    image.keys.assign(static_cast<std::size_t>(layout.sectorCount()), SectorKeys{});
    return image;
}

std::optional<CardImage> imageOfBytes(CardType type, std::span<const std::uint8_t> bytes) {
    if (!hasImage(type) || bytes.size() != static_cast<std::size_t>(SectorLayout::of(type).blockCount()) * 16)
        return std::nullopt;
    CardImage image = blankImage(type);
    for (std::size_t b = 0; b < image.blocks.size(); ++b)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(b * kBlockSize), kBlockSize,
                    image.blocks[b].begin());
    std::copy_n(bytes.begin(), image.serial.size(), image.serial.begin());
    return image;
}

CardImage withUnreadSectorsCleared(const CardImage& image) {
    CardImage out = image;
    const SectorLayout layout = image.layout();
    for (int s : image.unreadSectors())
        for (int b = layout.firstBlock(s); b <= layout.trailer(s); ++b)
            out.blocks[static_cast<std::size_t>(b)] = ImageBlock{};
    return out;
}

ImageParse parseRawImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    return parseRaw(bytes, type);
}

ImageParse parseEmlImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    return parseEml(bytes, type);
}

std::string formatEmlImage(const CardImage& image) {
    return formatEml(image);
}

} // namespace common
