#include "trace_masks.h"

#include "vqproto/frame.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vq {

namespace {

constexpr size_t kCrc = 2;
// Whole frames looked for in one record's line bytes; past them it is all
// taken for noise, so that crafted noise costs a bounded time.
constexpr size_t kMaxCandidates = 256;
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
template <class Byte> std::span<Byte> payloadOf(std::span<Byte> frame, size_t header) {
    if (header == 0 || frame.size() < header + kCrc) return {};
    return frame.subspan(header, frame.size() - header - kCrc);
}

std::span<const uint8_t> requestPayload(std::span<const uint8_t> request) {
    return request.empty() ? request : payloadOf(request, requestHeaderSize(request[0]));
}

// A whole answer frame at `at`, of either form, with a good crc: its size, else 0.
size_t answerFrameAt(std::span<const uint8_t> bytes, size_t at) {
    const size_t header = responseHeaderSize(bytes[at]);
    if (header == 0 || bytes.size() - at < header + kCrc) return 0;
    const size_t len = static_cast<size_t>(bytes[at + header - 2] | bytes[at + header - 1] << 8);
    if (len > kMaxPayload || bytes.size() - at < header + len + kCrc) return 0;
    const auto frame = bytes.subspan(at, header + len + kCrc);
    return decodeResponse(frame) ? frame.size() : 0;
}

// The operations whose answer may hold a key or password, depending on the block.
bool answersWithKeys(Op op) {
    return op == Op::Read || op == Op::ReadShc1102 || op == Op::ReadFm11rf005;
}

// The requests among `asked` that a whole answer frame may answer.
std::vector<std::span<const uint8_t>> askersOf(std::span<const uint8_t> frame,
                                               std::span<const std::vector<uint8_t>> asked) {
    std::vector<std::span<const uint8_t>> askers;
    for (const auto& request : asked)
        if (answersRequest(frame, request)) askers.emplace_back(request);
    return askers;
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
    return maskRequestPayload(static_cast<Op>(frame[2]), payloadOf(frame, requestHeaderSize(frame[0])));
}

bool maskAnswerFrame(std::span<const uint8_t> request, std::span<uint8_t> answer) {
    if (request.size() < 3 || answer.empty()) return false;
    return maskAnswerPayload(static_cast<Op>(request[2]), requestPayload(request),
                             payloadOf(answer, responseHeaderSize(answer[0])));
}

bool answerCanCarryKeys(std::span<const uint8_t> request) {
    if (request.size() < 3) return false;
    // No answer that can hold a key is longer than a block.
    std::array<uint8_t, 16> probe;
    probe.fill(0xFF);
    return maskAnswerPayload(static_cast<Op>(request[2]), requestPayload(request), probe);
}

bool maskLineBytes(std::span<uint8_t> bytes, std::span<const std::vector<uint8_t>> asked) {
    bool keysMayCome = false;
    for (const auto& request : asked)
        keysMayCome = keysMayCome || answerCanCarryKeys(request);

    bool masked = false;
    size_t candidates = 0;
    size_t at = 0;
    size_t noise = 0; // where the bytes that are no whole frame began
    const auto zeroNoise = [&](size_t end) { masked = (keysMayCome && zero(bytes, noise, end)) || masked; };
    while (at < bytes.size()) {
        const size_t size = responseHeaderSize(bytes[at]) == 0 || ++candidates > kMaxCandidates
                                ? 0
                                : answerFrameAt(bytes, at);
        if (size == 0) {
            ++at;
            continue;
        }
        zeroNoise(at);
        const auto frame = bytes.subspan(at, size);
        const auto askers = askersOf(frame, asked);
        if (askers.empty()) {
            // An answer to nothing we know of: when in doubt, its whole payload.
            if (answersWithKeys(static_cast<Op>(frame[2])))
                masked = zero(frame, responseHeaderSize(frame[0]), size - kCrc) || masked;
        }
        for (const auto& request : askers)
            masked = maskAnswerFrame(request, frame) || masked;
        at += size;
        noise = at;
    }
    zeroNoise(bytes.size());
    return masked;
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
