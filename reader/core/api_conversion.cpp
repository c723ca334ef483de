// Hexadecimal conversion; no reader needed.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/hex.h"

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t hex_a(const uint8_t* in, char* out, int32_t byteCount) {
    return run<int16_t>(
        __func__,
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
        __func__,
        [&] {
            return Args{quoted(digits), kOut, num(digitCount)};
        },
        [&]() -> int16_t {
            if (!digits || !valid) return VQ_ERR_ARG;
            return fromHex(*digits, {out, n}) ? VQ_OK : VQ_ERR_ARG;
        });
}

} // extern "C"
