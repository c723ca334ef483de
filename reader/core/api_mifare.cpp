// MIFARE Classic: the reader's key memory, authentication, blocks and values.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"

#include <cstring>
#include <span>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t vq_load_key_hex(int32_t h, uint8_t keyMode, uint8_t sector, const char* key12) {
    // The text is captured once, before run, so both lambdas see the same string; reading stops
    // after at most 13 characters.
    const Text text = readText(key12, 13);
    return run<int16_t>(
        __func__,
        [&] {
            // The key text is listed through masked, while vq_write_hex lists its block text
            // through quoted.
            return Args{num(h), num(keyMode), num(sector), masked(text)};
        },
        [&]() -> int16_t {
            // A parse that does not yield 6 bytes produces an empty result, which is turned into
            // VQ_ERR_ARG below.
            auto key = exactHex(text, 6);
            // The sector must be below VQ_KEY_SECTORS, so a sector equal to VQ_KEY_SECTORS is
            // rejected. All checks finish before anything is sent.
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS || !key) return VQ_ERR_ARG;
            return call(h, Op::LoadKey, PayloadWriter().u8(keyMode).u8(sector).raw(*key));
        });
}

// This uses the same keyMode and sector checks as vq_load_key_hex, but the payload carries no key
// bytes.
int16_t vq_authentication(int32_t h, uint8_t keyMode, uint8_t sector) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(keyMode), num(sector)};
        },
        [&]() -> int16_t {
            if (!validKeyMode(keyMode) || sector >= VQ_KEY_SECTORS) return VQ_ERR_ARG;
            return call(h, Op::AuthStored, PayloadWriter().u8(keyMode).u8(sector));
        });
}

// Only keyMode is checked here, and the block number goes to the reader unchecked. Both callers
// supply a 6-byte key, either as a raw span or as parsed hex.
static int16_t authWithKey(int32_t h, uint8_t keyMode, uint8_t block, std::span<const uint8_t> key) {
    if (!validKeyMode(keyMode)) return VQ_ERR_ARG;
    return call(h, Op::AuthKey, PayloadWriter().u8(keyMode).u8(block).raw(key));
}

int16_t vq_authentication_passaddr(int32_t h, uint8_t keyMode, uint8_t block, const uint8_t* key6) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(keyMode), num(block), maskedKey(key6)};
        },
        [&]() -> int16_t {
            // A null key pointer is rejected before keyMode is examined.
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

// Both read variants share this helper, which asks callFor for exactly VQ_BLOCK_SIZE answer bytes.
static int16_t readBlock(int32_t h, uint8_t block, std::vector<uint8_t>& answer) {
    return callFor(h, Op::Read, PayloadWriter().u8(block), answer, VQ_BLOCK_SIZE);
}

int16_t vq_read(int32_t h, uint8_t block, uint8_t* data16) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!data16) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readBlock(h, block, answer);
            // Exactly VQ_BLOCK_SIZE bytes are copied, so data16 must hold that many. On a failed
            // status the buffer is left unchanged.
            if (st == VQ_OK) std::memcpy(data16, answer.data(), VQ_BLOCK_SIZE);
            return st;
        });
}

int16_t vq_read_hex(int32_t h, uint8_t block, char* text33) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!text33) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = readBlock(h, block, answer);
            // The hex text is written only on VQ_OK, and on any error text33 keeps its previous
            // contents.
            if (st == VQ_OK) putHex(answer, text33);
            return st;
        });
}

int16_t vq_write(int32_t h, uint8_t block, const uint8_t* data16) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), bytes(data16, VQ_BLOCK_SIZE)};
        },
        [&]() -> int16_t {
            if (!data16) return VQ_ERR_ARG;
            return call(h, Op::Write, PayloadWriter().u8(block).raw({data16, VQ_BLOCK_SIZE}));
        });
}

int16_t vq_write_hex(int32_t h, uint8_t block, const char* text32) {
    // Reading is capped at 2 * VQ_BLOCK_SIZE + 1 characters, one more than the digits a full block
    // needs.
    const Text text = readText(text32, 2 * VQ_BLOCK_SIZE + 1);
    return run<int16_t>(
        __func__,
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
        __func__,
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!value) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadValue, PayloadWriter().u8(block), answer, 4);
            // The unsigned word is reinterpreted as signed, so a value of 0xFFFFFFFF is returned
            // as -1.
            if (st == VQ_OK) *value = static_cast<int32_t>(u32At(answer));
            return st;
        });
}

// Any int32 is accepted here, negatives included, whereas increment and decrement refuse negative
// amounts.
int16_t vq_initval(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return call(h, Op::InitValue, PayloadWriter().u8(block).i32(value)); });
}

static int16_t addValue(int32_t h, Op op, uint8_t block, int32_t amount) {
    // Negative amounts return VQ_ERR_ARG, while 0 is allowed through. Increment and decrement
    // differ only in the op code they pass.
    if (amount < 0) return VQ_ERR_ARG;
    return call(h, op, PayloadWriter().u8(block).i32(amount));
}

int16_t vq_increment(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return addValue(h, Op::Increment, block, value); });
}

int16_t vq_decrement(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return addValue(h, Op::Decrement, block, value); });
}

} // extern "C"
