// Frames between the library and a reader, the same on every link.
//
//   request:  A5 addr op len(2) payload crc(2)
//   response: 5A addr op status(2) len(2) payload crc(2)
//
// and, from protocol generation 2 on, the same with a sequence number that
// the answer repeats, so that a late answer can never pass for another's:
//
//   request:  A6 addr op seq len(2) payload crc(2)
//   response: 59 addr op seq status(2) len(2) payload crc(2)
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
#include <utility>
#include <vector>

namespace vq {

// The generation this library and the emulated reader speak, and the first
// one, which has no sequence numbers: a reader of generation 1 still works.
inline constexpr uint8_t kProtocolGeneration = 2;
inline constexpr uint8_t kPlainGeneration = 1;
inline constexpr uint8_t kRequestStart = 0xA5;
inline constexpr uint8_t kResponseStart = 0x5A;
inline constexpr uint8_t kSequencedRequestStart = 0xA6;
inline constexpr uint8_t kSequencedResponseStart = 0x59;

struct Request {
    Request() = default;
    Request(uint8_t address_, Op op_, std::vector<uint8_t> payload_ = {},
            std::optional<uint8_t> sequence_ = std::nullopt)
        : address(address_), op(op_), payload(std::move(payload_)), sequence(sequence_) {}

    uint8_t address = kBroadcastAddress;
    Op op = Op::Hello;
    std::vector<uint8_t> payload;
    std::optional<uint8_t> sequence; // set: a sequenced frame
};

struct Response {
    Response() = default;
    Response(uint8_t address_, Op op_, int16_t status_ = 0, std::vector<uint8_t> payload_ = {},
             std::optional<uint8_t> sequence_ = std::nullopt)
        : address(address_), op(op_), status(status_), payload(std::move(payload_)), sequence(sequence_) {}

    uint8_t address = kBroadcastAddress;
    Op op = Op::Hello;
    int16_t status = 0;
    std::vector<uint8_t> payload;
    std::optional<uint8_t> sequence;
};

// An answer to the request: same address, operation, frame form and sequence number.
Response answerTo(const Request& request, int16_t status = 0, std::vector<uint8_t> payload = {});

uint16_t crc16(std::span<const uint8_t> data);

// Encoding fails only for a payload longer than kMaxPayload.
bool encode(const Request& r, std::vector<uint8_t>& out);
bool encode(const Response& r, std::vector<uint8_t>& out);

// Decoding takes exactly one whole frame of either form and checks start
// byte, length and crc.
std::optional<Request> decodeRequest(std::span<const uint8_t> frame);
std::optional<Response> decodeResponse(std::span<const uint8_t> frame);

// Whether a whole response frame answers the request frame: the same
// address and operation, and the same sequence number in the same form.
bool answersRequest(std::span<const uint8_t> response, std::span<const uint8_t> request);

// Where the payload of a whole frame begins (the header's size), from its
// start byte; 0 for a byte that starts no frame.
size_t requestHeaderSize(uint8_t start);
size_t responseHeaderSize(uint8_t start);

// Who sent the frames a splitter cuts out.
enum class Sender { Host, Reader };

// Cuts whole frames out of a byte stream (serial lines). Every start byte is a
// candidate frame; once its announced length has arrived its crc is checked,
// once. The first candidate to complete with a good crc is a frame, and the
// bytes before its end are dropped: a start byte in noise that announces a
// long frame does not hold back a whole frame that follows it. The result is
// the same however the stream is cut into pieces.
class FrameSplitter {
public:
    explicit FrameSplitter(Sender sender);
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
    // One form of frame: its start byte and header size.
    struct Form {
        uint8_t start;
        size_t header;
        std::queue<uint64_t> awaitingLength; // its start bytes whose length has not arrived
    };
    void take(uint8_t byte, std::vector<std::vector<uint8_t>>& frames);
    std::span<const uint8_t> bytesAt(uint64_t start, uint64_t end) const;
    bool waiting() const;

    Sender sender_;
    Form forms_[2];
    std::vector<uint8_t> buffer_; // the stream from position base_ on
    uint64_t base_ = 0;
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
