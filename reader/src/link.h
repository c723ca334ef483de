// A way to a reader: frames out, frames back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vq {

class Link {
public:
    virtual ~Link() = default;
    // Sends one request frame at the given baud rate; returns the answer
    // frame, or nothing when the reader did not answer in time.
    virtual std::vector<uint8_t> exchange(std::span<const uint8_t> request, int32_t baud) = 0;
};

} // namespace vq
