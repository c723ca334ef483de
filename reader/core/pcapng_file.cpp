#include "pcapng_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace vq {

namespace {

constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescription = 1;
constexpr uint32_t kEnhancedPacket = 6;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t kShbUserApplication = 4;
constexpr uint16_t kEpbFlags = 2;

// Blocks in the byte order of the machine, as pcapng allows: the section's
// byte-order magic tells a reader which it is.
class Block {
public:
    explicit Block(uint32_t type) { u32(type).u32(0); }
    Block& u16(uint16_t v) { return raw(&v, 2); }
    Block& u32(uint32_t v) { return raw(&v, 4); }
    Block& u64(uint64_t v) { return raw(&v, 8); }
    Block& raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    Block& pad() {
        bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
        return *this;
    }
    Block& option(uint16_t code, const void* p, uint16_t n) {
        u16(code).u16(n).raw(p, n);
        return pad();
    }
    std::vector<uint8_t> finish() {
        u16(0).u16(0); // opt_endofopt
        const auto total = static_cast<uint32_t>(bytes_.size() + 4);
        std::memcpy(bytes_.data() + 4, &total, 4);
        u32(total);
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace

PcapngFile::~PcapngFile() {
    close();
}

std::string PcapngFile::open(const std::string& path, uint16_t linkType, const std::string& application) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return std::strerror(errno);
    Block section(kSectionHeader);
    section.u32(kByteOrderMagic).u16(1).u16(0).u64(UINT64_MAX); // version 1.0, length unknown
    section.option(kShbUserApplication, application.data(), static_cast<uint16_t>(application.size()));
    if (auto error = put(section.finish()); !error.empty()) return error;
    Block interface(kInterfaceDescription);
    interface.u16(linkType).u16(0).u32(0); // no snapshot length: records are whole
    return put(interface.finish());
}

void PcapngFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string PcapngFile::write(uint64_t micros, Direction direction, std::span<const uint8_t> data) {
    if (!file_) return "not open";
    Block packet(kEnhancedPacket);
    const auto length = static_cast<uint32_t>(data.size());
    packet.u32(0).u32(static_cast<uint32_t>(micros >> 32)).u32(static_cast<uint32_t>(micros));
    packet.u32(length).u32(length).raw(data.data(), data.size()).pad();
    if (direction != Direction::Unknown) {
        const auto flags = static_cast<uint32_t>(direction);
        packet.option(kEpbFlags, &flags, 4);
    }
    return put(packet.finish());
}

std::string PcapngFile::put(const std::vector<uint8_t>& block) {
    if (std::fwrite(block.data(), 1, block.size(), file_) == block.size() && std::fflush(file_) == 0)
        return {};
    std::string why = std::strerror(errno);
    close();
    return why;
}

} // namespace vq
