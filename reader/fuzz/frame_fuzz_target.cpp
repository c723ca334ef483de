// Arbitrary bytes against both ends of the frame codec: the emulated reader
// taking requests, the host side taking answers, the stream splitters, and
// vqrf32-emu's side of a line.
#include "../emulator/emulated_reader.h"
#include "../emulator/request_stream.h"
#include "vqproto/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vqemu::EmulatedReader reader; // its own reader, with the default field
    std::span<const uint8_t> bytes(data, size);

    // As whole frames, on both sides.
    reader.receive(bytes, 115200);
    (void)vq::decodeResponse(bytes);

    // Past the crc: the first byte picks the operation, the rest is its payload,
    // so every handler sees arbitrary arguments.
    if (size >= 1) {
        vq::Request request{vq::kBroadcastAddress, static_cast<vq::Op>(data[0]),
                            std::vector<uint8_t>(data + 1, data + size)};
        std::vector<uint8_t> frame;
        if (vq::encode(request, frame)) {
            auto answer = reader.receive(frame, 115200);
            if (!answer.empty() && !vq::decodeResponse(answer))
                __builtin_trap(); // the reader's answers always decode
        }
    }

    // As a byte stream, in pieces as a serial line delivers it: the last byte
    // sets the piece size.
    vq::FrameSplitter requests(vq::Sender::Host), responses(vq::Sender::Reader);
    vqemu::RequestStream line(reader);
    const size_t piece = size ? 1 + data[size - 1] % 16 : 1;
    for (size_t at = 0; at < size; at += piece) {
        auto part = bytes.subspan(at, std::min(piece, size - at));
        for (auto& f : requests.feed(part))
            if (!vq::decodeRequest(f)) __builtin_trap();
        for (auto& f : responses.feed(part))
            if (!vq::decodeResponse(f)) __builtin_trap();
        for (auto& exchange : line.feed(part, 115200))
            if (!exchange.answer.empty() && !vq::decodeResponse(exchange.answer))
                __builtin_trap(); // every answer on the line decodes
    }
    return 0;
}
