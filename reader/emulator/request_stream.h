// Requests arriving as bytes on a line, answered by an emulated reader: the
// reading side of vqrf32-emu, apart from the line itself so that the fuzz
// target drives the same code.
#pragma once

#include "emulated_reader.h"
#include "vqproto/frame.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vqemu {

class RequestStream {
public:
    explicit RequestStream(EmulatedReader& reader) : reader_(reader) {}

    struct Exchange {
        size_t requestSize = 0;
        std::vector<uint8_t> answer; // empty: the reader stays silent
    };
    // Bytes as they came off a line running at `baud`; the requests they
    // complete, in order, each with the reader's answer. Noise, broken and
    // cut-short frames are skipped: the next whole request is heard.
    std::vector<Exchange> feed(std::span<const uint8_t> bytes, int32_t baud);

private:
    EmulatedReader& reader_;
    vq::FrameSplitter splitter_{vq::Sender::Host};
};

} // namespace vqemu
