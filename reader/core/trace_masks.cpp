#include "trace_masks.h"

#include <algorithm>
#include <cstddef>

namespace vq {

namespace {

constexpr size_t kRequestPayload = 5; // A5 addr op len(2)
constexpr size_t kAnswerPayload = 7;  // 5A addr op status(2) len(2)
constexpr size_t kCrc = 2;
constexpr uint8_t kPasswordBlock = 8; // SHC1102 and FM11RF005 cards

bool trailer(uint8_t block) {
    return block % 4 == 3;
}

// Zeros over bytes [from, to) of p, as far as p reaches.
bool zero(std::span<uint8_t> p, size_t from, size_t to) {
    to = std::min(to, p.size());
    if (from >= to) return false;
    std::fill(p.begin() + static_cast<std::ptrdiff_t>(from), p.begin() + static_cast<std::ptrdiff_t>(to), 0);
    return true;
}

// A trailer's sixteen bytes: key A (0-5) and key B (10-15) around the access bits.
bool zeroTrailerKeys(std::span<uint8_t> data) {
    const bool a = zero(data, 0, 6);
    const bool b = zero(data, 10, 16);
    return a || b;
}

// A frame's payload: after its header, before its CRC.
template <class Byte> std::span<Byte> payloadOf(std::span<Byte> frame, size_t offset) {
    if (frame.size() < offset + kCrc) return {};
    return frame.subspan(offset, frame.size() - offset - kCrc);
}

} // namespace

bool maskRequestPayload(Op op, std::span<uint8_t> payload) {
    switch (op) {
    case Op::LoadKey:
    case Op::AuthKey:
        return zero(payload, 2, 8);
    case Op::Write:
        return !payload.empty() && trailer(payload[0]) && zeroTrailerKeys(payload.subspan(1));
    case Op::AuthShc1102:
        return zero(payload, 0, 4);
    case Op::WriteShc1102:
    case Op::WriteFm11rf005:
        return !payload.empty() && payload[0] == kPasswordBlock && zero(payload, 1, 5);
    default:
        return false;
    }
}

bool maskAnswerPayload(Op op, std::span<const uint8_t> asked, std::span<uint8_t> payload) {
    if (asked.empty()) return false;
    switch (op) {
    case Op::Read:
        return trailer(asked[0]) && zeroTrailerKeys(payload);
    case Op::ReadShc1102:
    case Op::ReadFm11rf005:
        return asked[0] == kPasswordBlock && zero(payload, 0, 4);
    default:
        return false;
    }
}

bool maskRequestFrame(std::span<uint8_t> frame) {
    if (frame.size() < 3) return false;
    return maskRequestPayload(static_cast<Op>(frame[2]), payloadOf(frame, kRequestPayload));
}

bool maskAnswerFrame(std::span<const uint8_t> request, std::span<uint8_t> answer) {
    if (request.size() < 3) return false;
    return maskAnswerPayload(static_cast<Op>(request[2]), payloadOf(request, kRequestPayload),
                             payloadOf(answer, kAnswerPayload));
}

bool maskApduCommand(std::span<uint8_t> apdu) {
    if (apdu.size() < 5 || apdu[0] != 0xFF) return false;
    if (apdu[1] == 0x82) return zero(apdu, 5, apdu.size());                           // LOAD KEYS
    if (apdu[1] == 0xD6 && trailer(apdu[3])) return zeroTrailerKeys(apdu.subspan(5)); // UPDATE BINARY
    return false;
}

bool maskApduAnswer(std::span<const uint8_t> command, std::span<uint8_t> answer) {
    // READ BINARY of a trailer: the data before the status word.
    if (command.size() < 5 || command[0] != 0xFF || command[1] != 0xB0 || !trailer(command[3])) return false;
    if (answer.size() < 2) return false;
    return zeroTrailerKeys(answer.first(answer.size() - 2));
}

} // namespace vq
