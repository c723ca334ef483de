// One request frame out over a byte stream and its answer cut out of what
// comes back: the exchange of every link that carries frames as bytes
// (serial lines, serial device servers).
#pragma once

#include "byte_stream.h"
#include "vqproto/link.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vq {

// Bytes written and read so far, by the links of one kind.
struct LinkTraffic {
    uint64_t sent = 0;
    uint64_t received = 0;
};

class TrafficCounter {
public:
    void sent(size_t n) { sent_ += n; }
    void received(size_t n) { received_ += n; }
    LinkTraffic total() const { return {sent_.load(), received_.load()}; }

private:
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> received_{0};
};

// How long an exchange waits: the request and the operation's longest answer
// on a line at the baud rate, plus a margin for the reader to act (the
// link's timeout()).
std::chrono::microseconds exchangeTimeout(std::span<const uint8_t> request, int32_t baud,
                                          std::chrono::milliseconds margin);

// Sends the request and returns its answer, or nothing when none came by the
// deadline or the stream failed. Stale input is dropped first; bytes that
// are not the answer (noise, a late answer to an earlier request) are skipped.
// A tap, when given, sees every byte read.
std::vector<uint8_t> exchangeFrame(ByteStream& stream, std::span<const uint8_t> request,
                                   ByteStream::Clock::time_point deadline, TrafficCounter& traffic,
                                   LinkTap* tap = nullptr);

} // namespace vq
