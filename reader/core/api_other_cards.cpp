// Memory cards of sixteen 4-byte blocks: SHC1102 and FM11RF005.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

int16_t vq_auth_shc1102(int32_t h, const uint8_t* password4) {
    return run<int16_t>(
        __func__,
        [&] {
            // The password is shown as 2 * kWordSize asterisks, as many as its hex digits would
            // be, or as "null".
            return Args{num(h), password4 ? std::string(2 * kWordSize, '*') : "null"};
        },
        [&]() -> int16_t {
            if (!password4) return VQ_ERR_ARG;
            // The payload is the kWordSize password bytes alone, with no block number.
            return call(h, Op::AuthShc1102, PayloadWriter().raw({password4, kWordSize}));
        });
}

int16_t vq_read_shc1102(int32_t h, uint8_t block, uint8_t* data4) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(block), kOut};
        },
        [&]() -> int16_t {
            // The pointer and the block range are both checked before any exchange, so a bad
            // argument never reaches the reader.
            if (!data4 || !validWordBlock(block)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadShc1102, PayloadWriter().u8(block), answer, kWordSize);
            // Copies only after callFor has confirmed that the answer is exactly kWordSize bytes.
            if (st == VQ_OK) std::memcpy(data4, answer.data(), kWordSize);
            return st;
        });
}

int16_t vq_write_shc1102(int32_t h, uint8_t block, const uint8_t* data4) {
    return run<int16_t>(
        __func__,
        [&] {
            // maskedWord hides the data written to kPasswordBlock and shows any other block's
            // bytes in hex.
            return Args{num(h), num(block), maskedWord(block, data4)};
        },
        [&]() -> int16_t {
            if (!data4 || !validWordBlock(block)) return VQ_ERR_ARG;
            return call(h, Op::WriteShc1102, PayloadWriter().u8(block).raw({data4, kWordSize}));
        });
}

int16_t vq_getsnr_fm11rf005_hex(int32_t h, char* serial9) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), kOut};
        },
        [&]() -> int16_t {
            if (!serial9) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            // Sent with an empty payload, and the answer must come back as exactly kWordSize
            // bytes; otherwise callFor gives VQ_ERR_LINK.
            int16_t st = callFor(h, Op::SerialFm11rf005, {}, answer, kWordSize);
            if (st != VQ_OK) return st;
            // The serial number as the other card operations return it, most significant digit first.
            const uint8_t digits[] = {answer[3], answer[2], answer[1], answer[0]};
            // With the bytes reversed, an answer of 78 56 34 12 becomes "12345678", which is eight
            // digits and a terminator in serial9.
            putHex(digits, serial9);
            return VQ_OK;
        });
}

int16_t vq_read_fm11rf005_hex(int32_t h, uint8_t address, char* data9) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(address), kOut};
        },
        [&]() -> int16_t {
            if (!data9 || !validWordBlock(address)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::ReadFm11rf005, PayloadWriter().u8(address), answer, kWordSize);
            // Unlike the serial number, the block's bytes are written out in the order the reader
            // sends them.
            if (st == VQ_OK) putHex(answer, data9);
            return st;
        });
}

int16_t vq_write_fm11rf005_hex(int32_t h, uint8_t address, const char* data8) {
    // Exactly 8 digits: the ninth character must be the terminator.
    const Text text = readText(data8, 2 * kWordSize + 1);
    return run<int16_t>(
        __func__,
        [&] {
            // maskedWordText hides the text meant for kPasswordBlock and quotes it for any other
            // address.
            return Args{num(h), num(address), maskedWordText(address, text)};
        },
        [&]() -> int16_t {
            auto data = exactHex(text, kWordSize);
            // Text that exactHex rejects and an address that validWordBlock refuses both give
            // VQ_ERR_ARG without contacting the reader.
            if (!data || !validWordBlock(address)) return VQ_ERR_ARG;
            return call(h, Op::WriteFm11rf005, PayloadWriter().u8(address).raw(*data));
        });
}

} // extern "C"
