/*
 * Helpers shared by the API functions: reading C strings with a length bound, turning arguments
 * into display text with keys and passwords masked, building requests and checking answers, and
 * converting to and from hex. Every exchange goes through call to the single Connections instance.
 * callFor adds an exact-length check on the answer, so after VQ_OK a caller can copy a fixed
 * number of bytes. Text is an optional view: null input becomes nullopt, which quoted and masked
 * show as "null" and exactHex rejects.
 */
#include "api_support.h"

#include "vqproto/argument_checks.h"
#include "vqproto/hex.h"
#include "vqrf32.h"

#include <cstring>

namespace vq::api {

namespace {

constexpr uint8_t kPasswordBlock = 8;

} // namespace

Text readText(const char* s, size_t limit) {
    if (!s) return std::nullopt;
    // strnlen never reads past `limit`, so a 20-character string read with a limit of 13 gives 13
    // characters.
    return std::string_view(s, strnlen(s, limit));
}

std::span<const uint8_t> bytesOf(std::string_view t) {
    return {reinterpret_cast<const uint8_t*>(t.data()), t.size()};
}

std::string num(int64_t v) {
    return std::to_string(v);
}

std::string quoted(const Text& t) {
    if (!t) return "null";
    constexpr size_t shown = 64;
    // Text over 64 characters is cut to 64 and ends with "...", so a long path does not flood the
    // argument list.
    return "\"" + std::string(t->substr(0, shown)) + (t->size() > shown ? "...\"" : "\"");
}

std::string masked(const Text& t) {
    return t ? "\"" + std::string(t->size(), '*') + "\"" : "null";
}

std::string maskedKey(const uint8_t* key6) {
    return key6 ? std::string(12, '*') : "null";
}

std::string bytes(const uint8_t* p, size_t count) {
    return p ? toHex(std::span<const uint8_t>(p, count)) : "null";
}

std::string maskedWord(uint8_t block, const uint8_t* data4) {
    // Only kPasswordBlock is hidden; any other block's data is shown in hex, and a null pointer as
    // "null".
    if (data4 && block == kPasswordBlock) return std::string(2 * kWordSize, '*');
    return bytes(data4, kWordSize);
}

std::string maskedWordText(uint8_t block, const Text& t) {
    return block == kPasswordBlock ? masked(t) : quoted(t);
}

std::string unread(const void* p) {
    return p ? "in" : "null";
}

int16_t call(int32_t h, Op op, const PayloadWriter& p, std::vector<uint8_t>* answer) {
    return Connections::instance().exchange(h, op, p.bytes, answer);
}

int16_t callFor(int32_t h, Op op, const PayloadWriter& p, std::vector<uint8_t>& answer, size_t size) {
    int16_t st = call(h, op, p, &answer);
    // A successful exchange with a wrongly sized answer becomes VQ_ERR_LINK. Any other status
    // passes through unchanged.
    if (st == VQ_OK && answer.size() != size) return VQ_ERR_LINK;
    return st;
}

uint32_t u32At(const std::vector<uint8_t>& a) {
    // Least significant byte first: 01 02 03 04 gives 0x04030201. The top byte is shifted as
    // unsigned so that bit 31 never goes through a signed int.
    return static_cast<uint32_t>(a[0] | a[1] << 8 | a[2] << 16) | static_cast<uint32_t>(a[3]) << 24;
}

void putHex(std::span<const uint8_t> b, char* out) {
    toHex(b, out);
    // toHex writes two digits per byte, and the terminator goes right after them, so out needs 2 *
    // size + 1 characters.
    out[b.size() * 2] = '\0';
}

std::optional<std::vector<uint8_t>> exactHex(const Text& t, size_t n) {
    std::vector<uint8_t> out(n);
    // A null text and text that fromHex rejects both give nullopt, so callers need only one check.
    if (!t || !fromHex(*t, out)) return std::nullopt;
    return out;
}

} // namespace vq::api
