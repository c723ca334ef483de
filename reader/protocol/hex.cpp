#include "vqproto/hex.h"

namespace vq {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void toHex(std::span<const uint8_t> bytes, char* out) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        *out++ = digits[b >> 4];
        *out++ = digits[b & 0x0F];
    }
}

std::string toHex(std::span<const uint8_t> bytes) {
    std::string s(bytes.size() * 2, '0');
    toHex(bytes, s.data());
    return s;
}

bool fromHex(std::string_view digits, std::span<uint8_t> out) {
    if (digits.size() != out.size() * 2) return false;
    for (char c : digits)
        if (hexValue(c) < 0) return false;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(hexValue(digits[2 * i]) << 4 | hexValue(digits[2 * i + 1]));
    return true;
}

} // namespace vq
