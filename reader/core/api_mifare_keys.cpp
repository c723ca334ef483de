// MIFARE Classic keys: the reader's key memory and authentication, with a
// stored key or one given with the call.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"

#include <span>

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t vq_load_key_hex(int32_t h, uint8_t keyMode, uint8_t sector, const char* key12) {
    // Reads at most 13 characters, one past the 12 digits of a 6-byte key, so a longer string is
    // not cut down to its first 12.
    const Text text = readText(key12, 13);
    return run<int16_t>(
        __func__,
        [&] {
            // masked shows one asterisk per character the key text holds and never its digits.
            return Args{num(h), num(keyMode), num(sector), masked(text)};
        },
        [&]() -> int16_t {
            auto key = exactHex(text, 6);
            // The key is parsed first, and then a bad mode, a sector at or past VQ_KEY_SECTORS and
            // an unparsable key all give VQ_ERR_ARG before anything is sent. The payload is the
            // mode, the sector and the 6 key bytes.
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS || !key) return VQ_ERR_ARG;
            return call(h, Op::LoadKey, PayloadWriter().u8(keyMode).u8(sector).raw(*key));
        });
}

int16_t vq_authentication(int32_t h, uint8_t keyMode, uint8_t sector) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(keyMode), num(sector)};
        },
        [&]() -> int16_t {
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS) return VQ_ERR_ARG;
            // Only the mode and sector are sent, so the reader uses the key it holds under them,
            // such as one stored by vq_load_key_hex.
            return call(h, Op::AuthStored, PayloadWriter().u8(keyMode).u8(sector));
        });
}

// Shared by both forms that pass a key. The payload is the mode, the block and the key bytes, and
// unlike the sector of the stored form, the block is not range-checked here.
static int16_t authWithKey(int32_t h, uint8_t keyMode, uint8_t block, std::span<const uint8_t> key) {
    if (!validKeyMode(keyMode)) return VQ_ERR_ARG;
    return call(h, Op::AuthKey, PayloadWriter().u8(keyMode).u8(block).raw(key));
}

int16_t vq_authentication_passaddr(int32_t h, uint8_t keyMode, uint8_t block, const uint8_t* key6) {
    return run<int16_t>(
        __func__,
        [&] {
            // maskedKey shows twelve asterisks whatever the key holds, or "null".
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
        __func__,
        [&] {
            return Args{num(h), num(keyMode), num(block), masked(text)};
        },
        [&]() -> int16_t {
            auto key = exactHex(text, 6);
            if (!key) return VQ_ERR_ARG;
            return authWithKey(h, keyMode, block, *key);
        });
}

} // extern "C"
