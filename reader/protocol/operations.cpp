#include "vqproto/operations.h"

#include "vqrf32.h"

#include <algorithm>
#include <array>

namespace vq {

namespace {

constexpr PayloadSize fixed(uint16_t n) {
    return {n, n};
}
constexpr PayloadSize upTo(uint16_t n) {
    return {0, n};
}
constexpr PayloadSize none = fixed(0);

// Sizes as docs/protocol.md gives them.
constexpr Operation kOperations[] = {
    {Op::Hello, "Hello", none, fixed(1), "", "generation:u8"},
    {Op::GetVersion, "GetVersion", none, upTo(kMaxPayload), "", "version:text"},
    {Op::ChangeAddress, "ChangeAddress", fixed(1), none, "address:u8", ""},
    {Op::ChangeBaud, "ChangeBaud", fixed(4), none, "baud:u32", ""},
    {Op::Beep, "Beep", fixed(2), none, "duration:u16", ""},
    {Op::DisplayText, "DisplayText", upTo(16), none, "text:text", ""},
    {Op::DisplayMode, "DisplayMode", fixed(1), none, "mode:u8", ""},
    {Op::ControlMode, "ControlMode", fixed(1), none, "mode:u8", ""},
    {Op::Brightness, "Brightness", fixed(1), none, "level:u8", ""},
    {Op::SetTime, "SetTime", fixed(14), none, "clock:text", ""},
    {Op::ReadSettings, "ReadSettings", fixed(2), upTo(VQ_SETTINGS_SIZE), "offset:u8 length:u8", "data:bytes"},
    {Op::ReadEeprom, "ReadEeprom", fixed(4), upTo(VQ_EEPROM_SIZE), "offset:u16 length:u16", "data:bytes"},
    {Op::WriteEeprom, "WriteEeprom", {2, 2 + VQ_EEPROM_SIZE}, none, "offset:u16 data:bytes", ""},
    {Op::ConfigCard, "ConfigCard", fixed(1), none, "mode:u8", ""},
    {Op::RfReset, "RfReset", fixed(2), none, "msec:u16", ""},
    {Op::Request, "Request", fixed(1), fixed(2), "mode:u8", "tagtype:x16"},
    {Op::RequestShc1102, "RequestShc1102", fixed(1), fixed(2), "mode:u8", "tagtype:x16"},
    {Op::Anticoll, "Anticoll", fixed(1), fixed(4), "level:u8", "serial:x32"},
    {Op::Select, "Select", fixed(5), fixed(1), "level:u8 serial:x32", "size:u8"},
    {Op::Card, "Card", fixed(1), fixed(4), "mode:u8", "serial:x32"},
    {Op::Halt, "Halt", none, none, "", ""},
    {Op::LoadKey, "LoadKey", fixed(8), none, "keymode:u8 sector:u8 key:bytes6", ""},
    {Op::AuthStored, "AuthStored", fixed(2), none, "keymode:u8 sector:u8", ""},
    {Op::AuthKey, "AuthKey", fixed(8), none, "keymode:u8 block:u8 key:bytes6", ""},
    {Op::Read, "Read", fixed(1), fixed(VQ_BLOCK_SIZE), "block:u8", "data:bytes16"},
    {Op::Write, "Write", fixed(1 + VQ_BLOCK_SIZE), none, "block:u8 data:bytes16", ""},
    {Op::ReadValue, "ReadValue", fixed(1), fixed(4), "block:u8", "value:i32"},
    {Op::InitValue, "InitValue", fixed(5), none, "block:u8 value:i32", ""},
    {Op::Increment, "Increment", fixed(5), none, "block:u8 amount:i32", ""},
    {Op::Decrement, "Decrement", fixed(5), none, "block:u8 amount:i32", ""},
    {Op::SetCpu, "SetCpu", fixed(1), none, "seat:x8", ""},
    {Op::CpuReset, "CpuReset", none, upTo(255), "", "atr:bytes"},
    {Op::SetCpuParameters, "SetCpuParameters", fixed(3), none, "seat:x8 protocol:u8 time:u8", ""},
    {Op::CpuApdu, "CpuApdu", upTo(255), upTo(255), "apdu:apdu", "response:apdu"},
    {Op::CpuPowerDown, "CpuPowerDown", none, none, "", ""},
    {Op::ProReset, "ProReset", none, upTo(255), "", "ats:bytes"},
    {Op::ProCommand, "ProCommand", {1, 1 + 255}, upTo(255), "timeout:u8 apdu:apdu", "response:apdu"},
    {Op::ProCommandLink,
     "ProCommandLink",
     {2, 2 + 255},
     upTo(255),
     "timeout:u8 framesize:u8 apdu:apdu",
     "response:apdu"},
    {Op::ProHalt, "ProHalt", none, none, "", ""},
    {Op::RequestB, "RequestB", fixed(3), fixed(13), "afi:x8 slots:u8 mode:u8", "atqb:bytes13"},
    {Op::Attrib, "Attrib", fixed(5), none, "pupi:bytes4 cid:u8", ""},

    {Op::AuthShc1102, "AuthShc1102", fixed(4), none, "password:bytes4", ""},
    {Op::ReadShc1102, "ReadShc1102", fixed(1), fixed(4), "block:u8", "data:bytes4"},
    {Op::WriteShc1102, "WriteShc1102", fixed(5), none, "block:u8 data:bytes4", ""},
    {Op::SerialFm11rf005, "SerialFm11rf005", none, fixed(4), "", "serial:x32"},
    {Op::ReadFm11rf005, "ReadFm11rf005", fixed(1), fixed(4), "block:u8", "data:bytes4"},
    {Op::WriteFm11rf005, "WriteFm11rf005", fixed(5), none, "block:u8 data:bytes4", ""},
};

static_assert(std::is_sorted(std::begin(kOperations), std::end(kOperations),
                             [](const Operation& a, const Operation& b) { return a.op < b.op; }));

} // namespace

std::span<const Operation> operations() {
    return kOperations;
}

const Operation* findOperation(Op op) {
    // Every exchange looks its row up: by code, at once.
    static const auto byCode = [] {
        std::array<const Operation*, 256> rows{};
        for (const Operation& row : kOperations)
            rows[static_cast<uint8_t>(row.op)] = &row;
        return rows;
    }();
    return byCode[static_cast<uint8_t>(op)];
}

} // namespace vq
