// The C operations: check the arguments, make one exchange with the reader,
// turn its answer into the caller's buffers. Tests may inject a failure into
// any call and, when they turned the call log on, read what was called.
#include "vqrf32.h"

#include "call_log.h"
#include "connections.h"
#include "injected_failures.h"
#include "vqproto/argument_checks.h"
#include "vqproto/frame.h"
#include "vqproto/hex.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vq;

namespace {

using Args = std::vector<std::string>;

// A text argument as far as its operation reads it: at most `limit`
// characters, fewer when a terminator comes first; nothing for a null pointer.
// The operation and its log entry both use this, so the log never reads more.
using Text = std::optional<std::string_view>;

Text readText(const char* s, size_t limit) {
    if (!s) return std::nullopt;
    return std::string_view(s, strnlen(s, limit));
}

std::span<const uint8_t> bytesOf(std::string_view t) {
    return {reinterpret_cast<const uint8_t*>(t.data()), t.size()};
}

// ---- How arguments appear in the call log ----

std::string num(int64_t v) {
    return std::to_string(v);
}

std::string quoted(const Text& t) {
    if (!t) return "null";
    constexpr size_t shown = 64;
    return "\"" + std::string(t->substr(0, shown)) + (t->size() > shown ? "...\"" : "\"");
}

// Keys are logged as one '*' per character read.
std::string masked(const Text& t) {
    return t ? "\"" + std::string(t->size(), '*') + "\"" : "null";
}
std::string maskedKey(const uint8_t* key6) {
    return key6 ? std::string(12, '*') : "null";
}

std::string bytes(const uint8_t* p, size_t count) {
    return p ? toHex(std::span<const uint8_t>(p, count)) : "null";
}

// SHC1102 and FM11RF005 cards keep their password in block 8: what is written
// there is a key and is logged like one.
constexpr uint8_t kPasswordBlock = 8;

std::string maskedWord(uint8_t block, const uint8_t* data4) {
    if (data4 && block == kPasswordBlock) return std::string(2 * kWordSize, '*');
    return bytes(data4, kWordSize);
}

std::string maskedWordText(uint8_t block, const Text& t) {
    return block == kPasswordBlock ? masked(t) : quoted(t);
}

// An input the operation does not read (yet).
std::string unread(const void* p) {
    return p ? "in" : "null";
}

const std::string kOut = "out";

template <class R, class MakeArgs, class Body> R run(const char* op, MakeArgs args, Body body) {
    R result;
    if (auto injected = InjectedFailures::instance().take(op))
        result = static_cast<R>(*injected);
    else
        result = body();
    auto& log = CallLog::instance();
    if (log.enabled()) log.record(op, args(), result);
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

// n bytes from a text of exactly 2 * n hexadecimal digits, read with
// readText(s, 2 * n + 1) so that the terminator is seen.
std::optional<std::vector<uint8_t>> exactHex(const Text& t, size_t n) {
    std::vector<uint8_t> out(n);
    if (!t || !fromHex(*t, out)) return std::nullopt;
    return out;
}

} // namespace

extern "C" {

// ---- Port ----

int32_t vq_init(int16_t port, int32_t baud) {
    return run<int32_t>(
        "vq_init",
        [&] {
            return Args{num(port), num(baud)};
        },
        [&] { return Connections::instance().open(port, baud, false, kBroadcastAddress); });
}

int32_t vq_init_485(int16_t port, int32_t baud) {
    return run<int32_t>(
        "vq_init_485",
        [&] {
            return Args{num(port), num(baud)};
        },
        [&] { return Connections::instance().open(port, baud, true, Connections::instance().busAddress()); });
}

int16_t vq_exit(int32_t h) {
    return run<int16_t>(
        "vq_exit", [&] { return Args{num(h)}; },
        [&]() -> int16_t { return Connections::instance().close(h) ? VQ_OK : VQ_ERR_HANDLE; });
}

int16_t vq_set_addr(uint8_t address) {
    return run<int16_t>(
        "vq_set_addr", [&] { return Args{num(address)}; },
        [&]() -> int16_t {
            Connections::instance().setBusAddress(address);
            return VQ_OK;
        });
}

int16_t vq_change_addr(int32_t h, uint8_t address) {
    return run<int16_t>(
        "vq_change_addr",
        [&] {
            return Args{num(h), num(address)};
        },
        [&]() -> int16_t {
            if (!validReaderAddress(address)) return VQ_ERR_ARG; // 255 means every reader
            int16_t st = call(h, Op::ChangeAddress, PayloadWriter().u8(address));
            if (st == VQ_OK) Connections::instance().followAddress(h, address);
            return st;
        });
}

int16_t vq_changebaud_485(int32_t h, int32_t baud) {
    return run<int16_t>(
        "vq_changebaud_485",
        [&] {
            return Args{num(h), num(baud)};
        },
        [&]() -> int16_t {
            if (!validBaud(baud)) return VQ_ERR_ARG;
            // The reader keeps its rate until it is powered on again, and the handle with it.
            return call(h, Op::ChangeBaud, PayloadWriter().i32(baud));
        });
}

int16_t vq_getver(int32_t h, char* version) {
    return run<int16_t>(
        "vq_getver",
        [&] {
            return Args{num(h), kOut};
        },
        [&]() -> int16_t {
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
    return run<int16_t>(
        "vq_beep",
        [&] {
            return Args{num(h), num(duration)};
        },
        [&] { return call(h, Op::Beep, PayloadWriter().u16(duration)); });
}

int16_t vq_disp_str(int32_t h, const char* s) {
    const Text text = readText(s, 17);
    return run<int16_t>(
        "vq_disp_str",
        [&] {
            return Args{num(h), quoted(text)};
        },
        [&]() -> int16_t {
            if (!text || text->size() > 16) return VQ_ERR_ARG;
            return call(h, Op::DisplayText, PayloadWriter().raw(bytesOf(*text)));
        });
}

static int16_t setMode(int32_t h, Op op, uint8_t mode) {
    if (!validDisplayMode(mode)) return VQ_ERR_ARG;
    return call(h, op, PayloadWriter().u8(mode));
}

int16_t vq_disp_mode(int32_t h, uint8_t mode) {
    return run<int16_t>(
        "vq_disp_mode",
        [&] {
            return Args{num(h), num(mode)};
        },
        [&] { return setMode(h, Op::DisplayMode, mode); });
}

int16_t vq_ctl_mode(int32_t h, uint8_t mode) {
    return run<int16_t>(
        "vq_ctl_mode",
        [&] {
            return Args{num(h), num(mode)};
        },
        [&] { return setMode(h, Op::ControlMode, mode); });
}

int16_t vq_setbright(int32_t h, uint8_t level) {
    return run<int16_t>(
        "vq_setbright",
        [&] {
            return Args{num(h), num(level)};
        },
        [&]() -> int16_t {
            if (!validBrightness(level)) return VQ_ERR_ARG;
            return call(h, Op::Brightness, PayloadWriter().u8(level));
        });
}

int16_t vq_settimehex(int32_t h, const char* time14) {
    const Text text = readText(time14, 15);
    return run<int16_t>(
        "vq_settimehex",
        [&] {
            return Args{num(h), quoted(text)};
        },
        [&]() -> int16_t {
            if (!text || !validClock(bytesOf(*text))) return VQ_ERR_ARG;
            return call(h, Op::SetTime, PayloadWriter().raw(bytesOf(*text)));
        });
}

int16_t srd_alleeprom(int32_t h, uint8_t offset, uint8_t length, uint8_t* settings) {
    return run<int16_t>(
        "srd_alleeprom",
        [&] {
            return Args{num(h), num(offset), num(length), kOut};
        },
        [&]() -> int16_t {
            if (!settings || !validSettingsRange(offset, length)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadSettings, PayloadWriter().u8(offset).u8(length), answer, length);
            if (st == VQ_OK) std::copy(answer.begin(), answer.end(), settings);
            return st;
        });
}

static int16_t readEeprom(int32_t h, int32_t offset, int32_t length, std::vector<uint8_t>& answer) {
    auto p = PayloadWriter().u16(static_cast<uint16_t>(offset)).u16(static_cast<uint16_t>(length));
    return callFor(h, Op::ReadEeprom, p, answer, static_cast<size_t>(length));
}

int16_t vq_srd_eeprom(int32_t h, int32_t offset, int32_t length, uint8_t* data) {
    return run<int16_t>(
        "vq_srd_eeprom",
        [&] {
            return Args{num(h), num(offset), num(length), kOut};
        },
        [&]() -> int16_t {
            if (!data || !validEepromRange(offset, length)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readEeprom(h, offset, length, answer);
            if (st == VQ_OK) std::copy(answer.begin(), answer.end(), data);
            return st;
        });
}

int16_t vq_swr_eeprom(int32_t h, int32_t offset, int32_t length, const uint8_t* data) {
    const bool valid = data && validEepromRange(offset, length);
    return run<int16_t>(
        "vq_swr_eeprom",
        [&] {
            return Args{num(h), num(offset), num(length), valid ? bytes(data, size_t(length)) : unread(data)};
        },
        [&]() -> int16_t {
            if (!valid) return VQ_ERR_ARG;
            auto p = PayloadWriter().u16(static_cast<uint16_t>(offset));
            return call(h, Op::WriteEeprom, p.raw({data, static_cast<size_t>(length)}));
        });
}

int16_t vq_srd_eepromhex(int32_t h, int32_t offset, int32_t length, char* out) {
    return run<int16_t>(
        "vq_srd_eepromhex",
        [&] {
            return Args{num(h), num(offset), num(length), kOut};
        },
        [&]() -> int16_t {
            if (!out || !validEepromRange(offset, length)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readEeprom(h, offset, length, answer);
            if (st == VQ_OK) putHex(answer, out);
            return st;
        });
}

int16_t vq_swr_eepromhex(int32_t h, int32_t offset, int32_t length, const char* s) {
    // The first 2 * length characters, no terminator needed; nothing of a bad range.
    const bool range = validEepromRange(offset, length);
    const Text digits = readText(s, range ? 2 * static_cast<size_t>(length) : 0);
    return run<int16_t>(
        "vq_swr_eepromhex",
        [&] {
            return Args{num(h), num(offset), num(length), quoted(digits)};
        },
        [&]() -> int16_t {
            std::vector<uint8_t> data(range ? static_cast<size_t>(length) : 0);
            if (!digits || !range || !fromHex(*digits, data)) return VQ_ERR_ARG;
            return call(h, Op::WriteEeprom, PayloadWriter().u16(static_cast<uint16_t>(offset)).raw(data));
        });
}

// ---- RF and card requests ----

int16_t vq_config_card(int32_t h, uint8_t mode) {
    return run<int16_t>(
        "vq_config_card",
        [&] {
            return Args{num(h), num(mode)};
        },
        [&]() -> int16_t {
            if (!validRfMode(mode)) return VQ_ERR_ARG;
            return call(h, Op::ConfigCard, PayloadWriter().u8(mode));
        });
}

int16_t vq_reset(int32_t h, uint16_t msec) {
    return run<int16_t>(
        "vq_reset",
        [&] {
            return Args{num(h), num(msec)};
        },
        [&] { return call(h, Op::RfReset, PayloadWriter().u16(msec)); });
}

static int16_t requestCard(int32_t h, Op op, uint8_t mode, uint16_t* tagType) {
    if (!tagType || !validRequestMode(mode)) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, op, PayloadWriter().u8(mode), answer, 2);
    if (st == VQ_OK) *tagType = static_cast<uint16_t>(answer[0] | answer[1] << 8);
    return st;
}

int16_t vq_request(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>(
        "vq_request",
        [&] {
            return Args{num(h), num(mode), kOut};
        },
        [&] { return requestCard(h, Op::Request, mode, tagType); });
}

int16_t vq_request_shc1102(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>(
        "vq_request_shc1102",
        [&] {
            return Args{num(h), num(mode), kOut};
        },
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
    return run<int16_t>(
        "vq_anticoll",
        [&] {
            return Args{num(h), num(bcnt), kOut};
        },
        [&] { return anticollLevel(h, 1, bcnt, serial); });
}

int16_t vq_anticoll2(int32_t h, uint8_t bcnt, uint32_t* serial) {
    return run<int16_t>(
        "vq_anticoll2",
        [&] {
            return Args{num(h), num(bcnt), kOut};
        },
        [&] { return anticollLevel(h, 2, bcnt, serial); });
}

static int16_t selectLevel(int32_t h, uint8_t level, uint32_t serial, uint8_t* size) {
    if (!size) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, Op::Select, PayloadWriter().u8(level).u32(serial), answer, 1);
    if (st == VQ_OK) *size = answer[0];
    return st;
}

int16_t vq_select(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>(
        "vq_select",
        [&] {
            return Args{num(h), num(serial), kOut};
        },
        [&] { return selectLevel(h, 1, serial, size); });
}

int16_t vq_select2(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>(
        "vq_select2",
        [&] {
            return Args{num(h), num(serial), kOut};
        },
        [&] { return selectLevel(h, 2, serial, size); });
}

int16_t vq_card(int32_t h, uint8_t mode, uint32_t* serial) {
    return run<int16_t>(
        "vq_card",
        [&] {
            return Args{num(h), num(mode), kOut};
        },
        [&]() -> int16_t {
            if (!serial || !validRequestMode(mode)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::Card, PayloadWriter().u8(mode), answer, 4);
            if (st == VQ_OK) *serial = u32At(answer);
            return st;
        });
}

int16_t vq_halt(int32_t h) {
    return run<int16_t>(
        "vq_halt", [&] { return Args{num(h)}; }, [&] { return call(h, Op::Halt); });
}

// ---- MIFARE ----

int16_t vq_load_key_hex(int32_t h, uint8_t keyMode, uint8_t sector, const char* key12) {
    const Text text = readText(key12, 13);
    return run<int16_t>(
        "vq_load_key_hex",
        [&] {
            return Args{num(h), num(keyMode), num(sector), masked(text)};
        },
        [&]() -> int16_t {
            auto key = exactHex(text, 6);
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS || !key) return VQ_ERR_ARG;
            return call(h, Op::LoadKey, PayloadWriter().u8(keyMode).u8(sector).raw(*key));
        });
}

int16_t vq_authentication(int32_t h, uint8_t keyMode, uint8_t sector) {
    return run<int16_t>(
        "vq_authentication",
        [&] {
            return Args{num(h), num(keyMode), num(sector)};
        },
        [&]() -> int16_t {
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS) return VQ_ERR_ARG;
            return call(h, Op::AuthStored, PayloadWriter().u8(keyMode).u8(sector));
        });
}

static int16_t authWithKey(int32_t h, uint8_t keyMode, uint8_t block, std::span<const uint8_t> key) {
    if (!validKeyMode(keyMode)) return VQ_ERR_ARG;
    return call(h, Op::AuthKey, PayloadWriter().u8(keyMode).u8(block).raw(key));
}

int16_t vq_authentication_passaddr(int32_t h, uint8_t keyMode, uint8_t block, const uint8_t* key6) {
    return run<int16_t>(
        "vq_authentication_passaddr",
        [&] {
            return Args{num(h), num(keyMode), num(block), maskedKey(key6)};
        },
        [&]() -> int16_t {
            if (!key6) return VQ_ERR_ARG;
            return authWithKey(h, keyMode, block, {key6, 6});
        });
}

int16_t vq_authentication_passaddr_hex(int32_t h, uint8_t keyMode, uint8_t block, const char* key12) {
    const Text text = readText(key12, 13);
    return run<int16_t>(
        "vq_authentication_passaddr_hex",
        [&] {
            return Args{num(h), num(keyMode), num(block), masked(text)};
        },
        [&]() -> int16_t {
            auto key = exactHex(text, 6);
            if (!key) return VQ_ERR_ARG;
            return authWithKey(h, keyMode, block, *key);
        });
}

static int16_t readBlock(int32_t h, uint8_t block, std::vector<uint8_t>& answer) {
    return callFor(h, Op::Read, PayloadWriter().u8(block), answer, VQ_BLOCK_SIZE);
}

int16_t vq_read(int32_t h, uint8_t block, uint8_t* data16) {
    return run<int16_t>(
        "vq_read",
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!data16) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readBlock(h, block, answer);
            if (st == VQ_OK) std::memcpy(data16, answer.data(), VQ_BLOCK_SIZE);
            return st;
        });
}

int16_t vq_read_hex(int32_t h, uint8_t block, char* text33) {
    return run<int16_t>(
        "vq_read_hex",
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!text33) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readBlock(h, block, answer);
            if (st == VQ_OK) putHex(answer, text33);
            return st;
        });
}

int16_t vq_write(int32_t h, uint8_t block, const uint8_t* data16) {
    return run<int16_t>(
        "vq_write",
        [&] {
            return Args{num(h), num(block), bytes(data16, VQ_BLOCK_SIZE)};
        },
        [&]() -> int16_t {
            if (!data16) return VQ_ERR_ARG;
            return call(h, Op::Write, PayloadWriter().u8(block).raw({data16, VQ_BLOCK_SIZE}));
        });
}

int16_t vq_write_hex(int32_t h, uint8_t block, const char* text32) {
    const Text text = readText(text32, 2 * VQ_BLOCK_SIZE + 1);
    return run<int16_t>(
        "vq_write_hex",
        [&] {
            return Args{num(h), num(block), quoted(text)};
        },
        [&]() -> int16_t {
            auto data = exactHex(text, VQ_BLOCK_SIZE);
            if (!data) return VQ_ERR_ARG;
            return call(h, Op::Write, PayloadWriter().u8(block).raw(*data));
        });
}

int16_t vq_readval(int32_t h, uint8_t block, int32_t* value) {
    return run<int16_t>(
        "vq_readval",
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!value) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadValue, PayloadWriter().u8(block), answer, 4);
            if (st == VQ_OK) *value = static_cast<int32_t>(u32At(answer));
            return st;
        });
}

int16_t vq_initval(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        "vq_initval",
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return call(h, Op::InitValue, PayloadWriter().u8(block).i32(value)); });
}

static int16_t addValue(int32_t h, Op op, uint8_t block, int32_t amount) {
    if (amount < 0) return VQ_ERR_ARG;
    return call(h, op, PayloadWriter().u8(block).i32(amount));
}

int16_t vq_increment(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        "vq_increment",
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return addValue(h, Op::Increment, block, value); });
}

int16_t vq_decrement(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        "vq_decrement",
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return addValue(h, Op::Decrement, block, value); });
}

// ---- CPU cards and SAMs ----

} // extern "C"

namespace {

// A command of `length` bytes is read as its 2 * length digits: no
// terminator needed, nothing after them read; fewer digits, or a character
// that is not one, give 5.
Text commandText(const char* s, uint8_t length) {
    return readText(s, 2 * size_t{length});
}

// An answer as its length and digits. The operation table bounds it to 255
// bytes: 511 characters with the terminator (VQ_ANSWER_HEX_SIZE).
int16_t answerAsHex(int16_t st, const std::vector<uint8_t>& reply, uint8_t* length, char* text) {
    if (st != VQ_OK) return st;
    *length = static_cast<uint8_t>(reply.size());
    putHex(reply, text);
    return VQ_OK;
}

// A command to an ISO/IEC 14443-4 card; `frameSize` only for the linked form.
int16_t proCommand(int32_t h, uint8_t length, const Text& text, uint8_t* answerLength, char* answer,
                   uint8_t timeout, bool linked, uint8_t frameSize) {
    if (!answerLength || !answer || !validFrameWaiting(timeout)) return VQ_ERR_ARG;
    if (linked && !validFrameSize(frameSize)) return VQ_ERR_ARG;
    auto command = exactHex(text, length);
    if (!command) return VQ_ERR_ARG;
    PayloadWriter p;
    p.u8(timeout);
    if (linked) p.u8(frameSize);
    std::vector<uint8_t> reply;
    int16_t st = call(h, linked ? Op::ProCommandLink : Op::ProCommand, p.raw(*command), &reply);
    return answerAsHex(st, reply, answerLength, answer);
}

} // namespace

extern "C" {

int16_t vq_pro_resethex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>(
        "vq_pro_resethex",
        [&] {
            return Args{num(h), kOut, kOut};
        },
        [&]() -> int16_t {
            if (!length || !answer) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            return answerAsHex(call(h, Op::ProReset, {}, &reply), reply, length, answer);
        });
}

int16_t vq_pro_commandhex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength, char* answer,
                          uint8_t timeout) {
    const Text text = commandText(command, length);
    return run<int16_t>(
        "vq_pro_commandhex",
        [&] { return Args{num(h), num(length), quoted(text), kOut, kOut, num(timeout)}; },
        [&] { return proCommand(h, length, text, answerLength, answer, timeout, false, 0); });
}

int16_t vq_pro_commandlink_hex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength,
                               char* answer, uint8_t timeout, uint8_t frameSize) {
    const Text text = commandText(command, length);
    return run<int16_t>(
        "vq_pro_commandlink_hex",
        [&] { return Args{num(h), num(length), quoted(text), kOut, kOut, num(timeout), num(frameSize)}; },
        [&] { return proCommand(h, length, text, answerLength, answer, timeout, true, frameSize); });
}

int16_t vq_pro_halt(int32_t h) {
    return run<int16_t>(
        "vq_pro_halt", [&] { return Args{num(h)}; }, [&] { return call(h, Op::ProHalt); });
}

int16_t vq_request_b(int32_t h, uint8_t afi, uint8_t slots, uint8_t mode, uint8_t* answer) {
    return run<int16_t>(
        "vq_request_b",
        [&] {
            return Args{num(h), num(afi), num(slots), num(mode), kOut};
        },
        [&]() -> int16_t {
            if (!answer || !validTypeBSlots(slots) || !validRequestMode(mode)) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            int16_t st = callFor(h, Op::RequestB, PayloadWriter().u8(afi).u8(slots).u8(mode), reply, 13);
            // The 13 bytes of the answer; the rest of the caller's buffer is not touched.
            if (st == VQ_OK) std::copy(reply.begin(), reply.end(), answer);
            return st;
        });
}

int16_t vq_attrib(int32_t h, const uint8_t* pupi4, uint8_t cid) {
    return run<int16_t>(
        "vq_attrib",
        [&] {
            return Args{num(h), bytes(pupi4, 4), num(cid)};
        },
        [&]() -> int16_t {
            if (!pupi4 || !validCid(cid)) return VQ_ERR_ARG;
            return call(h, Op::Attrib, PayloadWriter().raw({pupi4, 4}).u8(cid));
        });
}

int16_t vq_setcpu(int32_t h, uint8_t slot) {
    return run<int16_t>(
        "vq_setcpu",
        [&] {
            return Args{num(h), num(slot)};
        },
        [&]() -> int16_t {
            if (!validCpuSeat(slot)) return VQ_ERR_ARG;
            return call(h, Op::SetCpu, PayloadWriter().u8(slot));
        });
}

int16_t vq_setcpupara(int32_t h, uint8_t slot, uint8_t protocol, uint8_t etu) {
    return run<int16_t>(
        "vq_setcpupara",
        [&] {
            return Args{num(h), num(slot), num(protocol), num(etu)};
        },
        [&]() -> int16_t {
            if (!validCpuSeat(slot)) return VQ_ERR_ARG;
            return call(h, Op::SetCpuParameters, PayloadWriter().u8(slot).u8(protocol).u8(etu));
        });
}

int16_t vq_cpureset_hex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>(
        "vq_cpureset_hex",
        [&] {
            return Args{num(h), kOut, kOut};
        },
        [&]() -> int16_t {
            if (!length || !answer) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            return answerAsHex(call(h, Op::CpuReset, {}, &reply), reply, length, answer);
        });
}

int16_t vq_cpuapdu_hex(int32_t h, uint8_t length, const char* apdu, uint8_t* answerLength, char* answer) {
    const Text text = commandText(apdu, length);
    return run<int16_t>(
        "vq_cpuapdu_hex",
        [&] {
            return Args{num(h), num(length), quoted(text), kOut, kOut};
        },
        [&]() -> int16_t {
            auto command = exactHex(text, length);
            if (!answerLength || !answer || !command) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            return answerAsHex(call(h, Op::CpuApdu, PayloadWriter().raw(*command), &reply), reply,
                               answerLength, answer);
        });
}

int16_t vq_cpudown(int32_t h) {
    return run<int16_t>(
        "vq_cpudown", [&] { return Args{num(h)}; }, [&] { return call(h, Op::CpuPowerDown); });
}

// ---- Other cards ----

int16_t vq_auth_shc1102(int32_t h, const uint8_t* password4) {
    return run<int16_t>(
        "vq_auth_shc1102",
        [&] {
            return Args{num(h), password4 ? std::string(2 * kWordSize, '*') : "null"};
        },
        [&]() -> int16_t {
            if (!password4) return VQ_ERR_ARG;
            return call(h, Op::AuthShc1102, PayloadWriter().raw({password4, kWordSize}));
        });
}

int16_t vq_read_shc1102(int32_t h, uint8_t block, uint8_t* data4) {
    return run<int16_t>(
        "vq_read_shc1102",
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!data4 || !validWordBlock(block)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadShc1102, PayloadWriter().u8(block), answer, kWordSize);
            if (st == VQ_OK) std::memcpy(data4, answer.data(), kWordSize);
            return st;
        });
}

int16_t vq_write_shc1102(int32_t h, uint8_t block, const uint8_t* data4) {
    return run<int16_t>(
        "vq_write_shc1102",
        [&] {
            return Args{num(h), num(block), maskedWord(block, data4)};
        },
        [&]() -> int16_t {
            if (!data4 || !validWordBlock(block)) return VQ_ERR_ARG;
            return call(h, Op::WriteShc1102, PayloadWriter().u8(block).raw({data4, kWordSize}));
        });
}

int16_t vq_getsnr_fm11rf005_hex(int32_t h, char* serial9) {
    return run<int16_t>(
        "vq_getsnr_fm11rf005_hex",
        [&] {
            return Args{num(h), kOut};
        },
        [&]() -> int16_t {
            if (!serial9) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::SerialFm11rf005, {}, answer, kWordSize);
            if (st != VQ_OK) return st;
            // The serial number as the other card operations return it, most significant digit first.
            const uint8_t digits[] = {answer[3], answer[2], answer[1], answer[0]};
            putHex(digits, serial9);
            return VQ_OK;
        });
}

int16_t vq_read_fm11rf005_hex(int32_t h, uint8_t address, char* data9) {
    return run<int16_t>(
        "vq_read_fm11rf005_hex",
        [&] {
            return Args{num(h), num(address), kOut};
        },
        [&]() -> int16_t {
            if (!data9 || !validWordBlock(address)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadFm11rf005, PayloadWriter().u8(address), answer, kWordSize);
            if (st == VQ_OK) putHex(answer, data9);
            return st;
        });
}

int16_t vq_write_fm11rf005_hex(int32_t h, uint8_t address, const char* data8) {
    // Exactly 8 digits: the ninth character must be the terminator.
    const Text text = readText(data8, 2 * kWordSize + 1);
    return run<int16_t>(
        "vq_write_fm11rf005_hex",
        [&] {
            return Args{num(h), num(address), maskedWordText(address, text)};
        },
        [&]() -> int16_t {
            auto data = exactHex(text, kWordSize);
            if (!data || !validWordBlock(address)) return VQ_ERR_ARG;
            return call(h, Op::WriteFm11rf005, PayloadWriter().u8(address).raw(*data));
        });
}

// ---- Conversion ----

int16_t hex_a(const uint8_t* in, char* out, int32_t byteCount) {
    return run<int16_t>(
        "hex_a",
        [&] {
            return Args{unread(in), kOut, num(byteCount)};
        },
        [&]() -> int16_t {
            if (!in || !out || byteCount < 0) return VQ_ERR_ARG;
            putHex({in, static_cast<size_t>(byteCount)}, out);
            return VQ_OK;
        });
}

int16_t a_hex(const char* in, uint8_t* out, int32_t digitCount) {
    // Bytes are whole pairs: an odd count leaves the last digit unread, and
    // nothing after the pairs is read, terminator included.
    const bool valid = out && digitCount >= 0;
    const size_t n = valid ? static_cast<size_t>(digitCount) / 2 : 0;
    const Text digits = readText(in, 2 * n);
    return run<int16_t>(
        "a_hex",
        [&] {
            return Args{quoted(digits), kOut, num(digitCount)};
        },
        [&]() -> int16_t {
            if (!digits || !valid) return VQ_ERR_ARG;
            return fromHex(*digits, {out, n}) ? VQ_OK : VQ_ERR_ARG;
        });
}

} // extern "C"
