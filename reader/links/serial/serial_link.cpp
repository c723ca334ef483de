#include "serial_link.h"

namespace vq {

namespace {

TrafficCounter traffic;

} // namespace

std::unique_ptr<Link> makeSerialLink(std::string_view device) {
    return std::make_unique<SerialLink>(std::string(device));
}

bool SerialLink::open(int32_t baud) {
    auto port = SerialPort::open(device_, baud);
    if (!port) return false;
    port_ = std::move(*port);
    baud_ = baud;
    return true;
}

void SerialLink::close() {
    port_.close();
}

std::vector<uint8_t> SerialLink::exchange(std::span<const uint8_t> request) {
    if (!port_.isOpen()) return {};
    const auto deadline = SerialPort::Clock::now() + exchangeTimeout(request, baud_, timeout());
    return exchangeFrame(port_, request, deadline, traffic, tap());
}

LinkTraffic serialTraffic() {
    return traffic.total();
}

} // namespace vq
