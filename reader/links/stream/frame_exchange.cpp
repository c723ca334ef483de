#include "frame_exchange.h"

#include "vqproto/frame.h"

#include <array>

namespace vq {

namespace {

constexpr size_t kResponseOverhead = 9; // start, addr, op, status(2), len(2), crc(2)

size_t longestAnswer(std::span<const uint8_t> request) {
    const Operation* row = request.size() > 2 ? findOperation(static_cast<Op>(request[2])) : nullptr;
    return kResponseOverhead + (row ? row->response.max : kMaxPayload);
}

} // namespace

std::chrono::microseconds wireTime(size_t bytes, int32_t baud) {
    if (baud <= 0) return {};
    return std::chrono::microseconds(static_cast<int64_t>(bytes) * 10 * 1000000 / baud);
}

std::chrono::microseconds exchangeTimeout(std::span<const uint8_t> request, int32_t baud,
                                          std::chrono::milliseconds margin) {
    return wireTime(request.size() + longestAnswer(request), baud) + margin;
}

std::vector<uint8_t> exchangeFrame(ByteStream& stream, std::span<const uint8_t> request,
                                   ByteStream::Clock::time_point deadline, TrafficCounter& traffic,
                                   LinkTap* tap) {
    if (request.size() < 3) return {};
    stream.flushInput(deadline);
    if (!stream.write(request, deadline)) return {};
    traffic.sent(request.size());

    // A fresh splitter each time: a frame cut short earlier holds nothing back.
    FrameSplitter splitter(Sender::Reader);
    std::array<uint8_t, 512> buffer;
    // A stream that never pauses still ends at the deadline: every read may
    // return at once, so the deadline is checked here too.
    while (ByteStream::Clock::now() < deadline) {
        auto n = stream.read(buffer, deadline);
        if (!n || *n == 0) return {}; // the stream is gone, or the time is up
        traffic.received(*n);
        if (tap) tap->lineBytes(std::span(buffer).first(*n));
        for (auto& frame : splitter.feed(std::span(buffer).first(*n)))
            if (answersRequest(frame, request)) return frame;
    }
    return {};
}

} // namespace vq
