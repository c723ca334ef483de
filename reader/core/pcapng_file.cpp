#include "pcapng_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescription = 1;
constexpr uint32_t kEnhancedPacket = 6;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t kShbUserApplication = 4;
constexpr uint16_t kEpbFlags = 2;
// A flush rarely holds more: the buffer is kept, not grown, from one to the next.
constexpr size_t kUsualWaiting = 128 * 1024;

constexpr size_t padded(size_t n) {
    return (n + 3) / 4 * 4;
}

// Blocks in the byte order of the machine, as pcapng allows: the section's
// byte-order magic tells a reader which it is.
template <class T> void store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// A block of the type with a body of `body` bytes and no options but the
// end of options, zero-filled, at the end of `out`: its body's start.
uint8_t* appendBlock(std::vector<uint8_t>& out, uint32_t type, size_t body) {
    const auto total = static_cast<uint32_t>(8 + body + 4 + 4);
    const size_t at = out.size();
    out.resize(at + total);
    uint8_t* p = out.data() + at;
    store(p, type);
    store(p + 4, total);
    store(p + total - 4, total);
    return p + 8;
}

} // namespace

PcapngFile::~PcapngFile() {
    close();
}

std::string PcapngFile::open(const std::string& path, uint16_t linkType, const std::string& application) {
    close();
    // A link to a file would be written through: the file it names lost.
    // A link to a device or a FIFO (/dev/stdout, say) is the place meant.
    struct stat link = {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        struct stat target = {};
        if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode))
            return "it is a symbolic link to a file, and a trace never writes through one";
    }
    // A FIFO nobody reads would hold the open up for ever.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) return errno == ENXIO ? "no process reads the FIFO" : std::strerror(errno);
    if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    struct stat st = {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    written_ = 0;
    waiting_.clear();
    waiting_.reserve(kUsualWaiting);

    const auto nameLength = static_cast<uint16_t>(std::min<size_t>(application.size(), 256));
    uint8_t* section = appendBlock(waiting_, kSectionHeader, 16 + 4 + padded(nameLength));
    store(section, kByteOrderMagic);
    store(section + 4, uint16_t{1}); // version 1.0
    store(section + 6, uint16_t{0});
    store(section + 8, UINT64_MAX); // length unknown
    store(section + 16, kShbUserApplication);
    store(section + 18, nameLength);
    std::memcpy(section + 20, application.data(), nameLength);

    uint8_t* interface = appendBlock(waiting_, kInterfaceDescription, 8);
    store(interface, linkType);
    store(interface + 2, uint16_t{0});
    store(interface + 4, uint32_t{0}); // no snapshot length: records are whole
    return flush();
}

std::string PcapngFile::close() {
    if (fd_ < 0) return {};
    std::string why = flush();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    waiting_.clear();
    return why;
}

uint64_t PcapngFile::packetSize(size_t bytes, Direction direction) {
    return 8 + 20 + padded(bytes) + (direction != Direction::Unknown ? 8 : 0) + 4 + 4;
}

void PcapngFile::write(uint64_t micros, Direction direction, std::span<const uint8_t> head,
                       std::span<const uint8_t> data) {
    const size_t length = head.size() + data.size();
    const auto caught = static_cast<uint32_t>(length);
    uint8_t* body = appendBlock(waiting_, kEnhancedPacket, packetSize(length, direction) - 16);
    store(body, uint32_t{0}); // the interface
    store(body + 4, static_cast<uint32_t>(micros >> 32));
    store(body + 8, static_cast<uint32_t>(micros));
    store(body + 12, caught);
    store(body + 16, caught);
    if (!head.empty()) std::memcpy(body + 20, head.data(), head.size());
    if (!data.empty()) std::memcpy(body + 20 + head.size(), data.data(), data.size());
    if (direction != Direction::Unknown) {
        uint8_t* option = body + 20 + padded(length);
        store(option, kEpbFlags);
        store(option + 2, uint16_t{4});
        store(option + 4, static_cast<uint32_t>(direction));
    }
}

std::string PcapngFile::flush() {
    if (fd_ < 0) return "not open";
    size_t done = 0;
    while (done < waiting_.size()) {
        const ssize_t n = ::write(fd_, waiting_.data() + done, waiting_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            ::close(fd_);
            fd_ = -1;
            waiting_.clear();
            return why;
        }
        done += static_cast<size_t>(n);
    }
    written_ += waiting_.size();
    waiting_.clear();
    return {};
}

} // namespace vq
