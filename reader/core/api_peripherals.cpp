// The reader's own functions: beeper, display, brightness, clock, settings
// and user EEPROM.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"
#include "vqproto/hex.h"

#include <algorithm>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t vq_beep(int32_t h, uint16_t duration) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(duration)};
        },
        [&] { return call(h, Op::Beep, PayloadWriter().u16(duration)); });
}

int16_t vq_disp_str(int32_t h, const char* s) {
    // Reads up to 17 characters, one past the display's 16, so a longer text is seen as too long
    // rather than cut to 16.
    const Text text = readText(s, 17);
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), quoted(text)};
        },
        [&]() -> int16_t {
            // The characters are sent as raw bytes without a terminator. An empty string passes
            // this check and is sent as an empty payload.
            if (!text || text->size() > 16) return VQ_ERR_ARG;
            return call(h, Op::DisplayText, PayloadWriter().raw(bytesOf(*text)));
        });
}

// Display mode and control mode both pass the same validDisplayMode check and go out as one byte;
// only the operation differs.
static int16_t setMode(int32_t h, Op op, uint8_t mode) {
    if (!validDisplayMode(mode)) return VQ_ERR_ARG;
    return call(h, op, PayloadWriter().u8(mode));
}

int16_t vq_disp_mode(int32_t h, uint8_t mode) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode)};
        },
        [&] { return setMode(h, Op::DisplayMode, mode); });
}

int16_t vq_ctl_mode(int32_t h, uint8_t mode) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode)};
        },
        [&] { return setMode(h, Op::ControlMode, mode); });
}

int16_t vq_setbright(int32_t h, uint8_t level) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(level)};
        },
        [&]() -> int16_t {
            // Levels that validBrightness refuses give VQ_ERR_ARG before anything is sent.
            if (!validBrightness(level)) return VQ_ERR_ARG;
            return call(h, Op::Brightness, PayloadWriter().u8(level));
        });
}

int16_t vq_settimehex(int32_t h, const char* time14) {
    // Reads up to 15 characters, one past the 14 of the time text, so longer input is not cut to a
    // valid length.
    const Text text = readText(time14, 15);
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), quoted(text)};
        },
        [&]() -> int16_t {
            // validClock checks the characters as bytes, and those same characters are sent
            // unchanged, not converted from hex.
            if (!text || !validClock(bytesOf(*text))) return VQ_ERR_ARG;
            return call(h, Op::SetTime, PayloadWriter().raw(bytesOf(*text)));
        });
}

int16_t srd_alleeprom(int32_t h, uint8_t offset, uint8_t length, uint8_t* settings) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(offset), num(length), kOut};
        },
        [&]() -> int16_t {
            if (!settings || !validSettingsRange(offset, length)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            // The range is checked before the request, and the answer must be exactly `length`
            // bytes. The copy therefore writes exactly `length` bytes to settings.
            int16_t st = callFor(h, Op::ReadSettings, PayloadWriter().u8(offset).u8(length), answer, length);
            if (st == VQ_OK) std::copy(answer.begin(), answer.end(), settings);
            return st;
        });
}

// Callers have already checked the range. Offset and length are narrowed to 16 bits for the
// payload, and the answer must match `length` in size.
static int16_t readEeprom(int32_t h, int32_t offset, int32_t length, std::vector<uint8_t>& answer) {
    auto p = PayloadWriter().u16(static_cast<uint16_t>(offset)).u16(static_cast<uint16_t>(length));
    return callFor(h, Op::ReadEeprom, p, answer, static_cast<size_t>(length));
}

int16_t vq_srd_eeprom(int32_t h, int32_t offset, int32_t length, uint8_t* data) {
    return run<int16_t>(
        __func__,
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
    // Worked out before run so that the argument list shows the data only for an approved range.
    // Otherwise bytes() would read `length` bytes that no check has approved.
    const bool valid = data && validEepromRange(offset, length);
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(offset), num(length), valid ? bytes(data, size_t(length)) : unread(data)};
        },
        [&]() -> int16_t {
            if (!valid) return VQ_ERR_ARG;
            auto p = PayloadWriter().u16(static_cast<uint16_t>(offset));
            // The payload is the 16-bit offset followed by the data. The length is not sent
            // separately; it is the data's own size.
            return call(h, Op::WriteEeprom, p.raw({data, static_cast<size_t>(length)}));
        });
}

int16_t vq_srd_eepromhex(int32_t h, int32_t offset, int32_t length, char* out) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(offset), num(length), kOut};
        },
        [&]() -> int16_t {
            if (!out || !validEepromRange(offset, length)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readEeprom(h, offset, length, answer);
            // out must hold 2 * length digits and a terminator.
            if (st == VQ_OK) putHex(answer, out);
            return st;
        });
}

int16_t vq_swr_eepromhex(int32_t h, int32_t offset, int32_t length, const char* s) {
    // The first 2 * length characters, no terminator needed; nothing of a bad range.
    const bool range = validEepromRange(offset, length);
    // With a bad range the limit is 0, so strnlen reads nothing from s.
    const Text digits = readText(s, range ? 2 * static_cast<size_t>(length) : 0);
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(offset), num(length), quoted(digits)};
        },
        [&]() -> int16_t {
            // The buffer is sized to `length` bytes and fromHex fills it. With a bad range it is
            // empty and the range check refuses the call anyway.
            std::vector<uint8_t> data(range ? static_cast<size_t>(length) : 0);
            if (!digits || !range || !fromHex(*digits, data)) return VQ_ERR_ARG;
            // Sends the same request as vq_swr_eeprom: the 16-bit offset, then the bytes.
            return call(h, Op::WriteEeprom, PayloadWriter().u16(static_cast<uint16_t>(offset)).raw(data));
        });
}

} // extern "C"
