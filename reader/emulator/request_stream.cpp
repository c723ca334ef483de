/*
 * Cuts line bytes into whole host frames and pairs each frame's size with the reader's answer.
 */
#include "request_stream.h"

namespace vqemu {

std::vector<RequestStream::Exchange> RequestStream::feed(std::span<const uint8_t> bytes, int32_t baud) {
    std::vector<Exchange> exchanges;
    for (auto& frame : splitter_.feed(bytes))
        exchanges.push_back({frame.size(), reader_.receive(frame, baud)});
    return exchanges;
}

} // namespace vqemu
