// A pcapng file written as it goes: one section, one interface of the
// link type given, and a packet block per record. Blocks wait in memory
// until flush() and go to the file whole, so that a reader of the file
// never finds half a block written by us.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vq {

class PcapngFile {
public:
    PcapngFile() = default;
    ~PcapngFile();
    PcapngFile(const PcapngFile&) = delete;
    PcapngFile& operator=(const PcapngFile&) = delete;

    // Creates (or empties) the file and writes the section and interface
    // blocks to it at once. Empty on success, else why not.
    std::string open(const std::string& path, uint16_t linkType, const std::string& application);
    // Flushes, then closes; why the flush failed, if it did.
    std::string close();
    bool isOpen() const { return fd_ >= 0; }
    // A regular file, which can be renamed aside; not a pipe or a device.
    bool regular() const { return regular_; }

    enum class Direction : uint32_t { Unknown = 0, Inbound = 1, Outbound = 2 };
    // One packet at the time given in microseconds since 1970, its bytes
    // `head` then `data`, kept until the next flush.
    void write(uint64_t micros, Direction direction, std::span<const uint8_t> head,
               std::span<const uint8_t> data);
    // The size of the packet block write() makes of this many bytes.
    static uint64_t packetSize(size_t bytes, Direction direction);

    // Writes out what waits. Empty on success, else why not (the file is
    // closed then and what waited is lost).
    std::string flush();
    size_t waiting() const { return waiting_.size(); }
    // Written and waiting.
    uint64_t size() const { return written_ + waiting_.size(); }

private:
    int fd_ = -1;
    bool regular_ = false;
    uint64_t written_ = 0;
    std::vector<uint8_t> waiting_;
};

} // namespace vq
