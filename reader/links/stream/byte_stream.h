// A two-way stream of bytes to a reader: a serial line, a TCP connection, a
// Telnet connection to a serial device server. The frame exchange
// (frame_exchange.h) runs over any of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vq {

class ByteStream {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ByteStream() = default;

    // Every wait below ends at its deadline, however the other end keeps
    // sending or holds back: an exchange never outlasts its time-out.

    // Drops whatever has arrived and not been read; stops at the deadline
    // when bytes keep coming.
    virtual void flushInput(Clock::time_point deadline) = 0;
    // Writes every byte; false when the stream failed or the deadline passed first.
    virtual bool write(std::span<const uint8_t> bytes, Clock::time_point deadline) = 0;
    // Waits until bytes arrive or the deadline passes. Returns how many were
    // read (0 at the deadline), or nothing when the stream is gone.
    virtual std::optional<size_t> read(std::span<uint8_t> into, Clock::time_point deadline) = 0;
};

// How long bytes take on a serial line at the baud rate: ten bits a byte
// (start, eight data bits, stop).
std::chrono::microseconds wireTime(size_t bytes, int32_t baud);

} // namespace vq
