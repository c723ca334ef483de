#include "common/card_image.h"
#include "common/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    ImageParse result;
    result.error = std::move(error);
    return result;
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

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

std::optional<ImageFormat> imageFormatOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = lowerCase(name.substr(dot + 1));
    if (extension == "mfd" || extension == "bin") return ImageFormat::Raw;
    if (extension == "eml") return ImageFormat::Eml;
    if (extension == "json") return ImageFormat::Json;
    return std::nullopt;
}

ImageParse parseImage(ImageFormat format, std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    if (type && !hasImage(*type))
        return failure(std::string(familyName(*type)) + " cards have no sectors to hold an image of");
    if (bytes.size() > kMaxImageFileSize)
        return failure("the file is larger than " + std::to_string(kMaxImageFileSize / 1024) +
                       " KiB: no card image is that large");
    switch (format) {
    case ImageFormat::Raw:
        return parseRaw(bytes, type);
    case ImageFormat::Eml:
        return parseEml(bytes, type);
    case ImageFormat::Json:
        return parseJsonImage(bytes, type);
    }
    return failure("unknown format");
}

CardImage withUnreadSectorsCleared(const CardImage& image) {
    CardImage out = image;
    const SectorLayout layout = image.layout();
    for (int s : image.unreadSectors())
        for (int b = layout.firstBlock(s); b <= layout.trailer(s); ++b)
            out.blocks[static_cast<std::size_t>(b)] = ImageBlock{};
    return out;
}

std::string formatImage(ImageFormat format, const CardImage& image) {
    switch (format) {
    case ImageFormat::Raw: {
        const std::vector<std::uint8_t> raw = withUnreadSectorsCleared(image).bytes();
        return std::string(raw.begin(), raw.end());
    }
    case ImageFormat::Eml:
        return formatEml(withUnreadSectorsCleared(image));
    case ImageFormat::Json:
        return formatJsonImage(image);
    }
    return {};
}

ImageParse readImageFile(const std::string& path, std::optional<CardType> type,
                         std::optional<ImageFormat> fallback) {
    const auto format = imageFormatOf(path);
    if (!format && !fallback)
        return failure(path + ": the extension does not say the format (.mfd, .bin, .eml or .json)");
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return failure(systemError("cannot open", path));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failure(systemError("cannot read", path));
    if (!S_ISREG(info.st_mode)) return failure(path + " is not a regular file");
    if (static_cast<std::size_t>(info.st_size) > kMaxImageFileSize)
        return failure(path + " is larger than " + std::to_string(kMaxImageFileSize / 1024) +
                       " KiB: no card image is that large");
    // The size may change under us: read one byte more than allowed to tell.
    std::vector<std::uint8_t> bytes(kMaxImageFileSize + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(systemError("cannot read", path));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ImageParse result = parseImage(format.value_or(*fallback), bytes, type);
    if (!result.ok) result.error = path + ": " + result.error;
    return result;
}

std::string writeImageFile(const std::string& path, const CardImage& image) {
    const auto format = imageFormatOf(path);
    if (!format) return path + ": the extension does not say the format (.mfd, .bin, .eml or .json)";
    const std::string text = formatImage(*format, image);
    // What is there must be an image: a device or a FIFO is no place for one.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return path + " is not a regular file";
    const std::string why = writeWholeFile(path, text);
    return why.empty() ? why : "cannot write " + path + ": " + why;
}

} // namespace common
