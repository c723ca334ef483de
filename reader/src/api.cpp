// The C operations: check the arguments, make one exchange with the reader,
// turn its answer into the caller's buffers. Every call is logged.
#include "vqrf32.h"

#include "call_log.h"
#include "connections.h"
#include "frame.h"
#include "hex.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace vq;

namespace {

using Args = std::vector<std::string>;

std::string num(int64_t v) { return std::to_string(v); }

std::string text(const char* s) {
    if (!s) return "null";
    constexpr size_t limit = 64;
    size_t len = strnlen(s, limit + 1);
    return "\"" + std::string(s, std::min(len, limit)) + (len > limit ? "...\"" : "\"");
}

std::string bytes(const uint8_t* p, size_t count) {
    return p ? toHex(std::span<const uint8_t>(p, count)) : "null";
}

const std::string kOut = "out";

template <class R, class F>
R run(const char* op, Args args, F body) {
    auto& log = CallLog::instance();
    R result;
    if (auto injected = log.injected(op)) result = static_cast<R>(*injected);
    else result = body();
    log.record(op, std::move(args), result);
    return result;
}

int16_t call(int32_t h, Op op, const PayloadWriter& p = {}, std::vector<uint8_t>* answer = nullptr) {
    return Connections::instance().exchange(h, op, p.bytes, answer);
}

// An exchange whose answer must be exactly `size` bytes.
int16_t callFor(int32_t h, Op op, const PayloadWriter& p, std::vector<uint8_t>& answer, size_t size) {
    int16_t st = call(h, op, p, &answer);
    if (st == VQ_OK && answer.size() != size) return VQ_ERR_LINK;
    return st;
}

uint32_t u32At(const std::vector<uint8_t>& a) {
    return static_cast<uint32_t>(a[0] | a[1] << 8 | a[2] << 16) | static_cast<uint32_t>(a[3]) << 24;
}

void putHex(std::span<const uint8_t> b, char* out) {
    toHex(b, out);
    out[b.size() * 2] = '\0';
}

bool validKeyMode(uint8_t m) { return m <= 2 || (m >= 4 && m <= 6); }

// n bytes from the first 2 * n characters, which must be hexadecimal digits.
// An exact text may not go on past them; otherwise the rest is not read.
std::optional<std::vector<uint8_t>> hexArg(const char* s, size_t n, bool exact = true) {
    if (!s || strnlen(s, 2 * n + (exact ? 1 : 0)) != 2 * n) return std::nullopt;
    std::vector<uint8_t> out(n);
    if (!fromHex(std::string_view(s, 2 * n), out)) return std::nullopt;
    return out;
}

bool eepromRange(int32_t offset, int32_t length, size_t payloadRoom) {
    return offset >= 0 && length >= 0 && offset <= 0xFFFF && static_cast<size_t>(length) <= payloadRoom;
}

// Operations this library does not carry yet: the arguments are still
// checked, in the same order as everywhere: pointers, then the handle.
int16_t notSupported(int32_t h, std::initializer_list<const void*> pointers) {
    for (const void* p : pointers)
        if (!p) return VQ_ERR_ARG;
    if (!Connections::instance().isOpen(h)) return VQ_ERR_HANDLE;
    return VQ_ERR_NOT_SUPPORTED;
}

} // namespace

extern "C" {

// ---- Port ----

int32_t vq_init(int16_t port, int32_t baud) {
    return run<int32_t>("vq_init", {num(port), num(baud)},
                        [&] { return Connections::instance().open(port, baud, false, kBroadcastAddress); });
}

int32_t vq_init_485(int16_t port, int32_t baud) {
    return run<int32_t>("vq_init_485", {num(port), num(baud)},
                        [&] { return Connections::instance().open(port, baud, true, Connections::instance().busAddress()); });
}

int16_t vq_exit(int32_t h) {
    return run<int16_t>("vq_exit", {num(h)},
                        [&]() -> int16_t { return Connections::instance().close(h) ? VQ_OK : VQ_ERR_HANDLE; });
}

int16_t vq_set_addr(uint8_t address) {
    return run<int16_t>("vq_set_addr", {num(address)}, [&]() -> int16_t {
        Connections::instance().setBusAddress(address);
        return VQ_OK;
    });
}

int16_t vq_change_addr(int32_t h, uint8_t address) {
    return run<int16_t>("vq_change_addr", {num(h), num(address)}, [&] {
        int16_t st = call(h, Op::ChangeAddress, PayloadWriter().u8(address));
        if (st == VQ_OK) Connections::instance().follow(h, address, std::nullopt);
        return st;
    });
}

int16_t vq_changebaud_485(int32_t h, int32_t baud) {
    return run<int16_t>("vq_changebaud_485", {num(h), num(baud)}, [&] {
        int16_t st = call(h, Op::ChangeBaud, PayloadWriter().i32(baud));
        if (st == VQ_OK) Connections::instance().follow(h, std::nullopt, baud);
        return st;
    });
}

int16_t vq_getver(int32_t h, char* version) {
    return run<int16_t>("vq_getver", {num(h), kOut}, [&]() -> int16_t {
        if (!version) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = call(h, Op::GetVersion, {}, &answer);
        if (st != VQ_OK) return st;
        size_t n = std::min(answer.size(), size_t{VQ_VERSION_SIZE - 1});
        std::memcpy(version, answer.data(), n);
        version[n] = '\0';
        return VQ_OK;
    });
}

// ---- Reader peripherals ----

int16_t vq_beep(int32_t h, uint16_t duration) {
    return run<int16_t>("vq_beep", {num(h), num(duration)},
                        [&] { return call(h, Op::Beep, PayloadWriter().u16(duration)); });
}

int16_t vq_disp_str(int32_t h, const char* s) {
    return run<int16_t>("vq_disp_str", {num(h), text(s)}, [&]() -> int16_t {
        if (!s) return VQ_ERR_ARG;
        size_t len = strnlen(s, 17);
        if (len > 16) return VQ_ERR_ARG;
        return call(h, Op::DisplayText, PayloadWriter().raw({reinterpret_cast<const uint8_t*>(s), len}));
    });
}

int16_t vq_disp_mode(int32_t h, uint8_t mode) {
    return run<int16_t>("vq_disp_mode", {num(h), num(mode)},
                        [&] { return call(h, Op::DisplayMode, PayloadWriter().u8(mode)); });
}

int16_t vq_ctl_mode(int32_t h, uint8_t mode) {
    return run<int16_t>("vq_ctl_mode", {num(h), num(mode)},
                        [&] { return call(h, Op::ControlMode, PayloadWriter().u8(mode)); });
}

int16_t vq_setbright(int32_t h, uint8_t level) {
    return run<int16_t>("vq_setbright", {num(h), num(level)},
                        [&] { return call(h, Op::Brightness, PayloadWriter().u8(level)); });
}

int16_t vq_settimehex(int32_t h, const char* time14) {
    return run<int16_t>("vq_settimehex", {num(h), text(time14)}, [&]() -> int16_t {
        if (!time14 || strnlen(time14, 15) != 14) return VQ_ERR_ARG;
        return call(h, Op::SetTime, PayloadWriter().raw({reinterpret_cast<const uint8_t*>(time14), 14}));
    });
}

int16_t srd_alleeprom(int32_t h, uint8_t offset, uint8_t length, uint8_t* settings) {
    return run<int16_t>("srd_alleeprom", {num(h), num(offset), num(length), kOut}, [&]() -> int16_t {
        if (!settings) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = callFor(h, Op::ReadSettings, PayloadWriter().u8(offset).u8(length), answer, length);
        if (st == VQ_OK) std::copy(answer.begin(), answer.end(), settings);
        return st;
    });
}

int16_t vq_srd_eeprom(int32_t h, int32_t offset, int32_t length, uint8_t* data) {
    return run<int16_t>("vq_srd_eeprom", {num(h), num(offset), num(length), kOut}, [&]() -> int16_t {
        if (!data || !eepromRange(offset, length, kMaxPayload)) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        auto p = PayloadWriter().u16(static_cast<uint16_t>(offset)).u16(static_cast<uint16_t>(length));
        int16_t st = callFor(h, Op::ReadEeprom, p, answer, static_cast<size_t>(length));
        if (st == VQ_OK) std::copy(answer.begin(), answer.end(), data);
        return st;
    });
}

int16_t vq_swr_eeprom(int32_t h, int32_t offset, int32_t length, const uint8_t* data) {
    const bool valid = data && eepromRange(offset, length, kMaxPayload - 2);
    return run<int16_t>("vq_swr_eeprom", {num(h), num(offset), num(length), valid ? bytes(data, static_cast<size_t>(length)) : text(nullptr)},
                        [&]() -> int16_t {
                            if (!valid) return VQ_ERR_ARG;
                            auto p = PayloadWriter().u16(static_cast<uint16_t>(offset));
                            p.raw({data, static_cast<size_t>(length)});
                            return call(h, Op::WriteEeprom, p);
                        });
}

int16_t vq_srd_eepromhex(int32_t h, int32_t offset, int32_t length, char* out) {
    return run<int16_t>("vq_srd_eepromhex", {num(h), num(offset), num(length), kOut}, [&]() -> int16_t {
        if (!out || !eepromRange(offset, length, kMaxPayload)) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        auto p = PayloadWriter().u16(static_cast<uint16_t>(offset)).u16(static_cast<uint16_t>(length));
        int16_t st = callFor(h, Op::ReadEeprom, p, answer, static_cast<size_t>(length));
        if (st == VQ_OK) putHex(answer, out);
        return st;
    });
}

int16_t vq_swr_eepromhex(int32_t h, int32_t offset, int32_t length, const char* s) {
    return run<int16_t>("vq_swr_eepromhex", {num(h), num(offset), num(length), text(s)}, [&]() -> int16_t {
        if (!s || !eepromRange(offset, length, kMaxPayload - 2)) return VQ_ERR_ARG;
        auto data = hexArg(s, static_cast<size_t>(length), false);
        if (!data) return VQ_ERR_ARG;
        return call(h, Op::WriteEeprom, PayloadWriter().u16(static_cast<uint16_t>(offset)).raw(*data));
    });
}

// ---- RF and card requests ----

int16_t vq_config_card(int32_t h, uint8_t mode) {
    return run<int16_t>("vq_config_card", {num(h), num(mode)},
                        [&] { return call(h, Op::ConfigCard, PayloadWriter().u8(mode)); });
}

int16_t vq_reset(int32_t h, uint16_t msec) {
    return run<int16_t>("vq_reset", {num(h), num(msec)},
                        [&] { return call(h, Op::RfReset, PayloadWriter().u16(msec)); });
}

static int16_t requestCard(int32_t h, Op op, uint8_t mode, uint16_t* tagType) {
    if (!tagType || mode > 1) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, op, PayloadWriter().u8(mode), answer, 2);
    if (st == VQ_OK) *tagType = static_cast<uint16_t>(answer[0] | answer[1] << 8);
    return st;
}

int16_t vq_request(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>("vq_request", {num(h), num(mode), kOut}, [&] { return requestCard(h, Op::Request, mode, tagType); });
}

int16_t vq_request_shc1102(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>("vq_request_shc1102", {num(h), num(mode), kOut},
                        [&] { return requestCard(h, Op::RequestShc1102, mode, tagType); });
}

static int16_t anticollLevel(int32_t h, uint8_t level, uint8_t bcnt, uint32_t* serial) {
    if (!serial || bcnt != 0) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, Op::Anticoll, PayloadWriter().u8(level), answer, 4);
    if (st == VQ_OK) *serial = u32At(answer);
    return st;
}

int16_t vq_anticoll(int32_t h, uint8_t bcnt, uint32_t* serial) {
    return run<int16_t>("vq_anticoll", {num(h), num(bcnt), kOut}, [&] { return anticollLevel(h, 1, bcnt, serial); });
}

int16_t vq_anticoll2(int32_t h, uint8_t bcnt, uint32_t* serial) {
    return run<int16_t>("vq_anticoll2", {num(h), num(bcnt), kOut}, [&] { return anticollLevel(h, 2, bcnt, serial); });
}

static int16_t selectLevel(int32_t h, uint8_t level, uint32_t serial, uint8_t* size) {
    if (!size) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, Op::Select, PayloadWriter().u8(level).u32(serial), answer, 1);
    if (st == VQ_OK) *size = answer[0];
    return st;
}

int16_t vq_select(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>("vq_select", {num(h), num(serial), kOut}, [&] { return selectLevel(h, 1, serial, size); });
}

int16_t vq_select2(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>("vq_select2", {num(h), num(serial), kOut}, [&] { return selectLevel(h, 2, serial, size); });
}

int16_t vq_card(int32_t h, uint8_t mode, uint32_t* serial) {
    return run<int16_t>("vq_card", {num(h), num(mode), kOut}, [&]() -> int16_t {
        if (!serial || mode > 1) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = callFor(h, Op::Card, PayloadWriter().u8(mode), answer, 4);
        if (st == VQ_OK) *serial = u32At(answer);
        return st;
    });
}

int16_t vq_halt(int32_t h) {
    return run<int16_t>("vq_halt", {num(h)}, [&] { return call(h, Op::Halt); });
}

// ---- MIFARE ----

int16_t vq_load_key_hex(int32_t h, uint8_t keyMode, uint8_t sector, const char* key12) {
    return run<int16_t>("vq_load_key_hex", {num(h), num(keyMode), num(sector), text(key12)}, [&]() -> int16_t {
        auto key = hexArg(key12, 6);
        if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS || !key) return VQ_ERR_ARG;
        return call(h, Op::LoadKey, PayloadWriter().u8(keyMode).u8(sector).raw(*key));
    });
}

int16_t vq_authentication(int32_t h, uint8_t keyMode, uint8_t sector) {
    return run<int16_t>("vq_authentication", {num(h), num(keyMode), num(sector)}, [&]() -> int16_t {
        if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS) return VQ_ERR_ARG;
        return call(h, Op::AuthStored, PayloadWriter().u8(keyMode).u8(sector));
    });
}

static int16_t authWithKey(int32_t h, uint8_t keyMode, uint8_t block, std::span<const uint8_t> key) {
    if (!validKeyMode(keyMode)) return VQ_ERR_ARG;
    return call(h, Op::AuthKey, PayloadWriter().u8(keyMode).u8(block).raw(key));
}

int16_t vq_authentication_passaddr(int32_t h, uint8_t keyMode, uint8_t block, const uint8_t* key6) {
    return run<int16_t>("vq_authentication_passaddr", {num(h), num(keyMode), num(block), bytes(key6, 6)},
                        [&]() -> int16_t {
                            if (!key6) return VQ_ERR_ARG;
                            return authWithKey(h, keyMode, block, {key6, 6});
                        });
}

int16_t vq_authentication_passaddr_hex(int32_t h, uint8_t keyMode, uint8_t block, const char* key12) {
    return run<int16_t>("vq_authentication_passaddr_hex", {num(h), num(keyMode), num(block), text(key12)},
                        [&]() -> int16_t {
                            auto key = hexArg(key12, 6);
                            if (!key) return VQ_ERR_ARG;
                            return authWithKey(h, keyMode, block, *key);
                        });
}

static int16_t readBlock(int32_t h, uint8_t block, std::vector<uint8_t>& answer) {
    return callFor(h, Op::Read, PayloadWriter().u8(block), answer, VQ_BLOCK_SIZE);
}

int16_t vq_read(int32_t h, uint8_t block, uint8_t* data16) {
    return run<int16_t>("vq_read", {num(h), num(block), kOut}, [&]() -> int16_t {
        if (!data16) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = readBlock(h, block, answer);
        if (st == VQ_OK) std::memcpy(data16, answer.data(), VQ_BLOCK_SIZE);
        return st;
    });
}

int16_t vq_read_hex(int32_t h, uint8_t block, char* text33) {
    return run<int16_t>("vq_read_hex", {num(h), num(block), kOut}, [&]() -> int16_t {
        if (!text33) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = readBlock(h, block, answer);
        if (st == VQ_OK) putHex(answer, text33);
        return st;
    });
}

int16_t vq_write(int32_t h, uint8_t block, const uint8_t* data16) {
    return run<int16_t>("vq_write", {num(h), num(block), bytes(data16, VQ_BLOCK_SIZE)}, [&]() -> int16_t {
        if (!data16) return VQ_ERR_ARG;
        return call(h, Op::Write, PayloadWriter().u8(block).raw({data16, VQ_BLOCK_SIZE}));
    });
}

int16_t vq_write_hex(int32_t h, uint8_t block, const char* text32) {
    return run<int16_t>("vq_write_hex", {num(h), num(block), text(text32)}, [&]() -> int16_t {
        auto data = hexArg(text32, VQ_BLOCK_SIZE);
        if (!data) return VQ_ERR_ARG;
        return call(h, Op::Write, PayloadWriter().u8(block).raw(*data));
    });
}

int16_t vq_readval(int32_t h, uint8_t block, int32_t* value) {
    return run<int16_t>("vq_readval", {num(h), num(block), kOut}, [&]() -> int16_t {
        if (!value) return VQ_ERR_ARG;
        std::vector<uint8_t> answer;
        int16_t st = callFor(h, Op::ReadValue, PayloadWriter().u8(block), answer, 4);
        if (st == VQ_OK) *value = static_cast<int32_t>(u32At(answer));
        return st;
    });
}

int16_t vq_initval(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>("vq_initval", {num(h), num(block), num(value)},
                        [&] { return call(h, Op::InitValue, PayloadWriter().u8(block).i32(value)); });
}

int16_t vq_increment(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>("vq_increment", {num(h), num(block), num(value)}, [&]() -> int16_t {
        if (value < 0) return VQ_ERR_ARG;
        return call(h, Op::Increment, PayloadWriter().u8(block).i32(value));
    });
}

int16_t vq_decrement(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>("vq_decrement", {num(h), num(block), num(value)}, [&]() -> int16_t {
        if (value < 0) return VQ_ERR_ARG;
        return call(h, Op::Decrement, PayloadWriter().u8(block).i32(value));
    });
}

// ---- CPU cards and SAMs ----

int16_t vq_pro_resethex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>("vq_pro_resethex", {num(h), kOut, kOut}, [&] { return notSupported(h, {length, answer}); });
}

int16_t vq_pro_commandhex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength, char* answer,
                          uint8_t timeout) {
    return run<int16_t>("vq_pro_commandhex", {num(h), num(length), text(command), kOut, kOut, num(timeout)},
                        [&] { return notSupported(h, {command, answerLength, answer}); });
}

int16_t vq_pro_commandlink_hex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength,
                               char* answer, uint8_t timeout, uint8_t frameSize) {
    return run<int16_t>("vq_pro_commandlink_hex",
                        {num(h), num(length), text(command), kOut, kOut, num(timeout), num(frameSize)},
                        [&] { return notSupported(h, {command, answerLength, answer}); });
}

int16_t vq_pro_halt(int32_t h) {
    return run<int16_t>("vq_pro_halt", {num(h)}, [&] { return notSupported(h, {}); });
}

int16_t vq_request_b(int32_t h, uint8_t afi, uint8_t slots, uint8_t mode, uint8_t* answer) {
    return run<int16_t>("vq_request_b", {num(h), num(afi), num(slots), num(mode), kOut},
                        [&] { return notSupported(h, {answer}); });
}

int16_t vq_attrib(int32_t h, const uint8_t* pupi4, uint8_t cid) {
    return run<int16_t>("vq_attrib", {num(h), bytes(pupi4, 4), num(cid)}, [&] { return notSupported(h, {pupi4}); });
}

int16_t vq_setcpu(int32_t h, uint8_t slot) {
    return run<int16_t>("vq_setcpu", {num(h), num(slot)}, [&] { return notSupported(h, {}); });
}

int16_t vq_setcpupara(int32_t h, uint8_t slot, uint8_t protocol, uint8_t etu) {
    return run<int16_t>("vq_setcpupara", {num(h), num(slot), num(protocol), num(etu)},
                        [&] { return notSupported(h, {}); });
}

int16_t vq_cpureset_hex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>("vq_cpureset_hex", {num(h), kOut, kOut}, [&] { return notSupported(h, {length, answer}); });
}

int16_t vq_cpuapdu_hex(int32_t h, uint8_t length, const char* apdu, uint8_t* answerLength, char* answer) {
    return run<int16_t>("vq_cpuapdu_hex", {num(h), num(length), text(apdu), kOut, kOut},
                        [&] { return notSupported(h, {apdu, answerLength, answer}); });
}

int16_t vq_cpudown(int32_t h) {
    return run<int16_t>("vq_cpudown", {num(h)}, [&] { return notSupported(h, {}); });
}

// ---- Other cards ----

int16_t vq_auth_shc1102(int32_t h, const uint8_t* password4) {
    return run<int16_t>("vq_auth_shc1102", {num(h), bytes(password4, 4)},
                        [&] { return notSupported(h, {password4}); });
}

int16_t vq_read_shc1102(int32_t h, uint8_t block, uint8_t* data4) {
    return run<int16_t>("vq_read_shc1102", {num(h), num(block), kOut}, [&] { return notSupported(h, {data4}); });
}

int16_t vq_write_shc1102(int32_t h, uint8_t block, const uint8_t* data4) {
    return run<int16_t>("vq_write_shc1102", {num(h), num(block), bytes(data4, 4)},
                        [&] { return notSupported(h, {data4}); });
}

int16_t vq_getsnr_fm11rf005_hex(int32_t h, char* serial9) {
    return run<int16_t>("vq_getsnr_fm11rf005_hex", {num(h), kOut}, [&] { return notSupported(h, {serial9}); });
}

int16_t vq_read_fm11rf005_hex(int32_t h, uint8_t address, char* data9) {
    return run<int16_t>("vq_read_fm11rf005_hex", {num(h), num(address), kOut},
                        [&] { return notSupported(h, {data9}); });
}

int16_t vq_write_fm11rf005_hex(int32_t h, uint8_t address, const char* data8) {
    return run<int16_t>("vq_write_fm11rf005_hex", {num(h), num(address), text(data8)},
                        [&] { return notSupported(h, {data8}); });
}

// ---- Conversion ----

int16_t hex_a(const uint8_t* in, char* out, int32_t byteCount) {
    return run<int16_t>("hex_a", {in ? "in" : "null", kOut, num(byteCount)},
                        [&]() -> int16_t {
                            if (!in || !out || byteCount < 0) return VQ_ERR_ARG;
                            putHex({in, static_cast<size_t>(byteCount)}, out);
                            return VQ_OK;
                        });
}

int16_t a_hex(const char* in, uint8_t* out, int32_t digitCount) {
    return run<int16_t>("a_hex", {text(in), kOut, num(digitCount)}, [&]() -> int16_t {
        if (!in || !out || digitCount < 0) return VQ_ERR_ARG;
        // An odd digit count leaves the last digit unread: bytes are whole pairs.
        size_t n = static_cast<size_t>(digitCount) / 2;
        if (strnlen(in, 2 * n) != 2 * n) return VQ_ERR_ARG;
        return fromHex(std::string_view(in, 2 * n), {out, n}) ? VQ_OK : VQ_ERR_ARG;
    });
}

} // extern "C"
