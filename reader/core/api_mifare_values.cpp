// MIFARE Classic value blocks: read, set, increment, decrement.
#include "vqrf32.h"

#include "api_support.h"

#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t vq_readval(int32_t h, uint8_t block, int32_t* value) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            if (!value) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            // A value answer must be exactly 4 bytes. u32At reads them least significant byte
            // first, and the cast keeps the bit pattern as signed: FF FF FF FF gives -1.
            int16_t st = callFor(h, Op::ReadValue, PayloadWriter().u8(block), answer, 4);
            if (st == VQ_OK) *value = static_cast<int32_t>(u32At(answer));
            return st;
        });
}

// The value goes out as a signed 32-bit field, so unlike increment and decrement, a negative value
// is passed on.
int16_t vq_initval(int32_t h, uint8_t block, int32_t value) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), num(value)};
        },
        [&] { return call(h, Op::InitValue, PayloadWriter().u8(block).i32(value)); });
}

static int16_t addValue(int32_t h, Op op, uint8_t block, int32_t amount) {
    // The direction comes from op, not from the sign, so a negative amount gives VQ_ERR_ARG for
    // both operations instead of reversing them.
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
