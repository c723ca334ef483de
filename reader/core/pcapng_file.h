// A pcapng file written as it goes: one section, one interface of the
// link type given, and a packet block per record, flushed at once so that a
// reader of the file (or a crash) never finds half a record.
#pragma once

#include <cstdint>
#include <cstdio>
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
    // blocks. Empty on success, else why not.
    std::string open(const std::string& path, uint16_t linkType, const std::string& application);
    void close();

    enum class Direction : uint32_t { Unknown = 0, Inbound = 1, Outbound = 2 };
    // One packet at the time given in microseconds since 1970. Empty on
    // success, else why not (the file is closed then).
    std::string write(uint64_t micros, Direction direction, std::span<const uint8_t> data);

private:
    std::string put(const std::vector<uint8_t>& block);

    std::FILE* file_ = nullptr;
};

} // namespace vq
