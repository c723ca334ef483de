// The reader's operations on the wire: code, name and payload sizes, in one
// table that the library's encoder and reply check and the emulated reader's
// decoder all read. A new operation is a new row here (and in docs/protocol.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vq {

inline constexpr size_t kMaxPayload = 1024;
// The address every reader on the line answers.
inline constexpr uint8_t kBroadcastAddress = 0xFF;

enum class Op : uint8_t {
    Hello = 0x01,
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
    Anticoll = 0x24,
    Select = 0x25,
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
    SetCpu = 0x40,   // the contact seat or SAM slot the next calls reach
    CpuReset = 0x41, // the answer to reset of the card in that seat
    // Contact cards and SAMs, ISO/IEC 14443-4 cards.
    SetCpuParameters = 0x42, // a seat's protocol and time parameters
    CpuApdu = 0x43,          // a command APDU to the chosen seat's card, its answer
    CpuPowerDown = 0x44,
    ProReset = 0x45,       // RATS to the selected Type A card, its ATS
    ProCommand = 0x46,     // a command in one frame, the answer as the card chains it
    ProCommandLink = 0x47, // a command and its answer chained in frames of a given size
    ProHalt = 0x48,        // DESELECT: the card halts
    // ISO/IEC 14443 Type B.
    RequestB = 0x50, // REQB or WUPB, the ATQB
    Attrib = 0x51,

    // Memory cards of sixteen 4-byte blocks.
    AuthShc1102 = 0x58,
    ReadShc1102 = 0x59,
    WriteShc1102 = 0x5A,
    SerialFm11rf005 = 0x5C,
    ReadFm11rf005 = 0x5D,
    WriteFm11rf005 = 0x5E,
};

// A payload of `min` to `max` bytes; a fixed size has min == max.
struct PayloadSize {
    uint16_t min = 0;
    uint16_t max = 0;
    constexpr bool fits(size_t size) const { return size >= min && size <= max; }
};

struct Operation {
    Op op;
    std::string_view name;
    PayloadSize request;
    PayloadSize response; // with status 0; other statuses carry no payload
    // The payloads' fields in order, "name:type" apart by blanks. Types: u8,
    // u16, u32, i32 (little-endian numbers), x8, x16, x32 (the same, shown in
    // hexadecimal), bytesN (N bytes), and for the last field only: bytes,
    // text or apdu (the rest, as bytes, as text or as an ISO/IEC 7816 APDU).
    // The trace and the Wireshark dissector read the payloads by these.
    std::string_view requestFields;
    std::string_view responseFields;
};

// Every operation, in code order.
std::span<const Operation> operations();
// The row of a code, or null for an operation the protocol does not have.
const Operation* findOperation(Op op);

} // namespace vq
