#include "vqproto/operations.h"

#include "vqrf32.h"

#include <algorithm>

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
    {Op::Hello, "Hello", none, fixed(1)},
    {Op::GetVersion, "GetVersion", none, upTo(kMaxPayload)},
    {Op::ChangeAddress, "ChangeAddress", fixed(1), none},
    {Op::ChangeBaud, "ChangeBaud", fixed(4), none},
    {Op::Beep, "Beep", fixed(2), none},
    {Op::DisplayText, "DisplayText", upTo(16), none},
    {Op::DisplayMode, "DisplayMode", fixed(1), none},
    {Op::ControlMode, "ControlMode", fixed(1), none},
    {Op::Brightness, "Brightness", fixed(1), none},
    {Op::SetTime, "SetTime", fixed(14), none},
    {Op::ReadSettings, "ReadSettings", fixed(2), upTo(VQ_SETTINGS_SIZE)},
    {Op::ReadEeprom, "ReadEeprom", fixed(4), upTo(VQ_EEPROM_SIZE)},
    {Op::WriteEeprom, "WriteEeprom", {2, 2 + VQ_EEPROM_SIZE}, none},
    {Op::ConfigCard, "ConfigCard", fixed(1), none},
    {Op::RfReset, "RfReset", fixed(2), none},
    {Op::Request, "Request", fixed(1), fixed(2)},
    {Op::RequestShc1102, "RequestShc1102", fixed(1), fixed(2)},
    {Op::Anticoll, "Anticoll", fixed(1), fixed(4)},
    {Op::Select, "Select", fixed(5), fixed(1)},
    {Op::Card, "Card", fixed(1), fixed(4)},
    {Op::Halt, "Halt", none, none},
    {Op::LoadKey, "LoadKey", fixed(8), none},
    {Op::AuthStored, "AuthStored", fixed(2), none},
    {Op::AuthKey, "AuthKey", fixed(8), none},
    {Op::Read, "Read", fixed(1), fixed(VQ_BLOCK_SIZE)},
    {Op::Write, "Write", fixed(1 + VQ_BLOCK_SIZE), none},
    {Op::ReadValue, "ReadValue", fixed(1), fixed(4)},
    {Op::InitValue, "InitValue", fixed(5), none},
    {Op::Increment, "Increment", fixed(5), none},
    {Op::Decrement, "Decrement", fixed(5), none},
    {Op::SetCpu, "SetCpu", fixed(1), none},
    {Op::CpuReset, "CpuReset", none, upTo(255)},
    {Op::SetCpuParameters, "SetCpuParameters", fixed(3), none},
    {Op::CpuApdu, "CpuApdu", upTo(255), upTo(255)},
    {Op::CpuPowerDown, "CpuPowerDown", none, none},
    {Op::ProReset, "ProReset", none, upTo(255)},
    {Op::ProCommand, "ProCommand", {1, 1 + 255}, upTo(255)},
    {Op::ProCommandLink, "ProCommandLink", {2, 2 + 255}, upTo(255)},
    {Op::ProHalt, "ProHalt", none, none},
    {Op::RequestB, "RequestB", fixed(3), fixed(13)},
    {Op::Attrib, "Attrib", fixed(5), none},

    {Op::AuthShc1102, "AuthShc1102", fixed(4), none},
    {Op::ReadShc1102, "ReadShc1102", fixed(1), fixed(4)},
    {Op::WriteShc1102, "WriteShc1102", fixed(5), none},
    {Op::SerialFm11rf005, "SerialFm11rf005", none, fixed(4)},
    {Op::ReadFm11rf005, "ReadFm11rf005", fixed(1), fixed(4)},
    {Op::WriteFm11rf005, "WriteFm11rf005", fixed(5), none},
};

static_assert(std::is_sorted(std::begin(kOperations), std::end(kOperations),
                             [](const Operation& a, const Operation& b) { return a.op < b.op; }));

} // namespace

std::span<const Operation> operations() {
    return kOperations;
}

const Operation* findOperation(Op op) {
    auto it = std::lower_bound(std::begin(kOperations), std::end(kOperations), op,
                               [](const Operation& row, Op code) { return row.op < code; });
    return it != std::end(kOperations) && it->op == op ? it : nullptr;
}

} // namespace vq
