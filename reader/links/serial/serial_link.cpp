#include "serial_link.h"

#include "vqproto/frame.h"

#include <array>
#include <atomic>

namespace vq {

std::unique_ptr<Link> makeSerialLink(std::string_view device) {
    return std::make_unique<SerialLink>(std::string(device));
}

namespace {

constexpr size_t kResponseOverhead = 9; // start, addr, op, status(2), len(2), crc(2)

std::atomic<uint64_t> sentBytes{0};
std::atomic<uint64_t> receivedBytes{0};

size_t longestAnswer(std::span<const uint8_t> request) {
    const Operation* row = request.size() > 2 ? findOperation(static_cast<Op>(request[2])) : nullptr;
    return kResponseOverhead + (row ? row->response.max : kMaxPayload);
}

// The answer echoes the request's address and operation.
bool answers(std::span<const uint8_t> frame, std::span<const uint8_t> request) {
    return frame[1] == request[1] && frame[2] == request[2];
}

} // namespace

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

std::chrono::microseconds exchangeTimeout(std::span<const uint8_t> request, int32_t baud,
                                          std::chrono::milliseconds margin) {
    return wireTime(request.size() + longestAnswer(request), baud) + margin;
}

std::vector<uint8_t> SerialLink::exchange(std::span<const uint8_t> request) {
    if (!port_.isOpen() || request.size() < 3) return {};
    const auto deadline = SerialPort::Clock::now() + exchangeTimeout(request, baud_, timeout());
    port_.flushInput();
    if (!port_.write(request)) return {};
    sentBytes += request.size();

    // A fresh splitter each time: a frame cut short earlier holds nothing back.
    FrameSplitter splitter(kResponseStart);
    std::array<uint8_t, 512> buffer;
    for (;;) {
        auto n = port_.read(buffer, deadline);
        if (!n || *n == 0) return {}; // the line is gone, or the time is up
        receivedBytes += *n;
        if (LinkTap* t = tap()) t->lineBytes(std::span(buffer).first(*n));
        for (auto& frame : splitter.feed(std::span(buffer).first(*n)))
            if (answers(frame, request)) return frame;
    }
}

LinkTraffic serialTraffic() {
    return {sentBytes.load(), receivedBytes.load()};
}

} // namespace vq
