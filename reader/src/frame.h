// Frames between the library and a reader, the same on every link.
//
//   request:  A5 addr op len(2) payload crc(2)
//   response: 5A addr op status(2) len(2) payload crc(2)
//
// Numbers are little-endian; crc is CRC-16/CCITT-FALSE over everything between
// the start byte and the crc. docs/protocol.md describes each operation's payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq {

enum class Op : uint8_t {
    Hello = 0x01, // answer: protocol generation byte
    GetVersion = 0x02,
    ChangeAddress = 0x03,
    ChangeBaud = 0x04,
    Beep = 0x10,
    DisplayText = 0x11,
    DisplayMode = 0x12,
    ControlMode = 0x13,
    Brightness = 0x14,
    SetTime = 0x15,
    ReadSettings = 0x16,
    ReadEeprom = 0x17,
    WriteEeprom = 0x18,
    ConfigCard = 0x20,
    RfReset = 0x21,
    Request = 0x22,
    RequestShc1102 = 0x23,
    Anticoll = 0x24, // payload: cascade level
    Select = 0x25,   // payload: cascade level, serial
    Card = 0x26,
    Halt = 0x27,
    LoadKey = 0x30,
    AuthStored = 0x31,
    AuthKey = 0x32,
    Read = 0x33,
    Write = 0x34,
    ReadValue = 0x35,
    InitValue = 0x36,
    Increment = 0x37,
    Decrement = 0x38,
};

inline constexpr uint8_t kProtocolGeneration = 1;
inline constexpr uint8_t kBroadcastAddress = 0xFF;
inline constexpr size_t kMaxPayload = 1024;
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

// Cuts whole frames out of a byte stream (serial lines): skips bytes until a
// start byte, waits for the length, and drops a frame whose crc is wrong.
class FrameSplitter {
public:
    explicit FrameSplitter(uint8_t startByte) : start_(startByte) {}
    // Adds bytes; returns the frames completed by them.
    std::vector<std::vector<uint8_t>> feed(std::span<const uint8_t> bytes);

private:
    size_t headerSize() const;
    // Where the first whole, valid frame after `at` starts, or the buffer's size.
    size_t completeFrameAfter(size_t at) const;
    uint8_t start_;
    std::vector<uint8_t> buffer_;
};

// Builds a payload.
class PayloadWriter {
public:
    PayloadWriter& u8(uint8_t v) { bytes.push_back(v); return *this; }
    PayloadWriter& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    PayloadWriter& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    PayloadWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    PayloadWriter& raw(std::span<const uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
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
