// Frames between the library and a reader, the same on every link.
//
//   request:  A5 addr op len(2) payload crc(2)
//   response: 5A addr op status(2) len(2) payload crc(2)
//
// Numbers are little-endian; crc is CRC-16/CCITT-FALSE over everything between
// the start byte and the crc. operations.h sizes each operation's payload.
#pragma once

#include "vqproto/operations.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <span>
#include <vector>

namespace vq {

inline constexpr uint8_t kProtocolGeneration = 1;
inline constexpr uint8_t kRequestStart = 0xA5;
inline constexpr uint8_t kResponseStart = 0x5A;

struct Request {
    uint8_t address = kBroadcastAddress;
    Op op = Op::Hello;
    std::vector<uint8_t> payload;
};

struct Response {
    uint8_t address = kBroadcastAddress;
    Op op = Op::Hello;
    int16_t status = 0;
    std::vector<uint8_t> payload;
};

uint16_t crc16(std::span<const uint8_t> data);

// Encoding fails only for a payload longer than kMaxPayload.
bool encode(const Request& r, std::vector<uint8_t>& out);
bool encode(const Response& r, std::vector<uint8_t>& out);

// Decoding takes exactly one whole frame and checks start byte, length and crc.
std::optional<Request> decodeRequest(std::span<const uint8_t> frame);
std::optional<Response> decodeResponse(std::span<const uint8_t> frame);

// Cuts whole frames out of a byte stream (serial lines). Every start byte is a
// candidate frame; once its announced length has arrived its crc is checked,
// once. The first candidate to complete with a good crc is a frame, and the
// bytes before its end are dropped: a start byte in noise that announces a
// long frame does not hold back a whole frame that follows it. The result is
// the same however the stream is cut into pieces.
class FrameSplitter {
public:
    explicit FrameSplitter(uint8_t startByte);
    // Adds bytes; returns the frames completed by them.
    std::vector<std::vector<uint8_t>> feed(std::span<const uint8_t> bytes);
    // Crc checks made so far: at most one per start byte seen.
    uint64_t candidatesChecked() const { return checked_; }

private:
    struct Candidate {
        uint64_t end; // stream position just past its crc
        uint64_t start;
        bool operator>(const Candidate& o) const { return end != o.end ? end > o.end : start > o.start; }
    };
    void take(uint8_t byte, std::vector<std::vector<uint8_t>>& frames);
    std::span<const uint8_t> bytesAt(uint64_t start, uint64_t end) const;

    uint8_t start_;
    size_t header_;
    std::vector<uint8_t> buffer_; // the stream from position base_ on
    uint64_t base_ = 0;
    std::queue<uint64_t> awaitingLength_; // start bytes whose length has not arrived
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> awaitingEnd_;
    uint64_t checked_ = 0;
};

// Builds a payload.
class PayloadWriter {
public:
    PayloadWriter& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    PayloadWriter& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    PayloadWriter& u32(uint32_t v) {
        return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
    }
    PayloadWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    PayloadWriter& raw(std::span<const uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Reads a payload; any read past the end sets failed() and yields zeros.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const uint8_t> p) : p_(p) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // The next n bytes, or an empty span (and failed()) when fewer remain.
    std::span<const uint8_t> raw(size_t n);
    std::span<const uint8_t> rest();
    bool failed() const { return failed_; }

private:
    std::span<const uint8_t> p_;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace vq
