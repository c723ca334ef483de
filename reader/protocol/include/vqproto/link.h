// A way to a reader: frames out, frames back. One link per open handle;
// Connections never calls one link from two threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vq {

class Link {
public:
    virtual ~Link() = default;

    // Opens the way to the reader at the baud rate; false when the port cannot be opened.
    virtual bool open(int32_t baud) = 0;
    virtual void close() = 0;
    // Sends one request frame; returns the answer frame, or nothing when the
    // reader did not answer within timeout().
    virtual std::vector<uint8_t> exchange(std::span<const uint8_t> request) = 0;

    std::chrono::milliseconds timeout() const { return timeout_; }
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }

private:
    std::chrono::milliseconds timeout_{500};
};

} // namespace vq
