#include "common/image_file.h"

#include "common/card_image_json.h"
#include "common/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace common {

namespace {

ImageParse failure(std::string error) {
    return ImageParse::failed(std::move(error));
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
        return failure(std::string(cardFamily(*type).chosenName) +
                       " cards have no sectors to hold an image of");
    if (bytes.size() > kMaxImageFileSize)
        return failure("the file is larger than " + std::to_string(kMaxImageFileSize / 1024) +
                       " KiB: no card image is that large");
    switch (format) {
    case ImageFormat::Raw:
        return parseRawImage(bytes, type);
    case ImageFormat::Eml:
        return parseEmlImage(bytes, type);
    case ImageFormat::Json:
        return parseJsonImage(bytes, type);
    }
    return failure("unknown format");
}

std::string formatImage(ImageFormat format, const CardImage& image) {
    switch (format) {
    case ImageFormat::Raw: {
        const std::vector<std::uint8_t> raw = withUnreadSectorsCleared(image).bytes();
        return std::string(raw.begin(), raw.end());
    }
    case ImageFormat::Eml:
        return formatEmlImage(withUnreadSectorsCleared(image));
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
