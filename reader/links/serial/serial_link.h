// The link over a serial line (or a pseudo-terminal): request frames out as
// bytes, the answer cut out of whatever comes back.
#pragma once

#include "../stream/frame_exchange.h"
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
    // Within exchangeTimeout() at the line's rate (frame_exchange.h).
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

private:
    std::string device_;
    SerialPort port_;
    int32_t baud_ = 0;
};

// The link table's row for a device path.
std::unique_ptr<Link> makeSerialLink(std::string_view device);

// Bytes written and read by every serial link of the process so far.
LinkTraffic serialTraffic();

} // namespace vq
