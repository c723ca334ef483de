// MIFARE Classic blocks: 16 bytes read and written, as bytes or as text.
#include "vqrf32.h"

#include "api_support.h"

#include <cstring>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

// Asks the reader for one block and accepts only an answer of exactly VQ_BLOCK_SIZE bytes, because
// callFor turns a reply of any other length into VQ_ERR_LINK. Callers can therefore copy that many
// bytes without checking the size again.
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
            // The copy happens only on VQ_OK, so after a failure the caller's 16 bytes are left as
            // they were.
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
            // putHex writes two digits per byte and then a terminator, which is 33 characters for
            // a 16-byte block.
            if (st == VQ_OK) putHex(answer, text33);
            return st;
        });
}

int16_t vq_write(int32_t h, uint8_t block, const uint8_t* data16) {
    return run<int16_t>(
        __func__,
        [&] {
            // bytes() checks the pointer before reading, so a null data16 is shown as "null"
            // rather than read.
            return Args{num(h), num(block), bytes(data16, VQ_BLOCK_SIZE)};
        },
        [&]() -> int16_t {
            if (!data16) return VQ_ERR_ARG;
            return call(h, Op::Write, PayloadWriter().u8(block).raw({data16, VQ_BLOCK_SIZE}));
        });
}

int16_t vq_write_hex(int32_t h, uint8_t block, const char* text32) {
    // Reads at most 33 characters, one more than the 32 digits, so a longer string is not cut down
    // to a valid-looking 32.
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

} // extern "C"
