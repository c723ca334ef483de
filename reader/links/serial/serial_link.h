// The link over a serial line (or a pseudo-terminal): request frames out as
// bytes, the answer cut out of whatever comes back.
#pragma once

#include "serial_port.h"
#include "vqproto/link.h"

#include <memory>
#include <string>
#include <string_view>

namespace vq {

class SerialLink : public Link {
public:
    explicit SerialLink(std::string device) : device_(std::move(device)) {}

    // Fails at once on a missing device or one that is in use.
    bool open(int32_t baud) override;
    void close() override;
    // Stale input is dropped first; bytes that are not the answer (noise,
    // a late answer to an earlier request) are skipped.
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

private:
    std::string device_;
    SerialPort port_;
    int32_t baud_ = 0;
};

// The link table's row for a device path.
std::unique_ptr<Link> makeSerialLink(std::string_view device);

// How long an exchange waits: the request and the operation's longest answer
// on a line at the baud rate, plus a margin for the reader to act (the
// link's timeout()).
std::chrono::microseconds exchangeTimeout(std::span<const uint8_t> request, int32_t baud,
                                          std::chrono::milliseconds margin);

// Bytes written and read by every serial link of the process so far.
struct LinkTraffic {
    uint64_t sent = 0;
    uint64_t received = 0;
};
LinkTraffic serialTraffic();

} // namespace vq
