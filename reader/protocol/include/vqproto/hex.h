// Hexadecimal text <-> bytes, shared by the library's text operations and the tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vq {

// Value of one hexadecimal digit of either case, -1 for any other character.
int hexValue(char c);

// Writes 2 * bytes.size() upper-case digits to out (no terminator).
void toHex(std::span<const uint8_t> bytes, char* out);
std::string toHex(std::span<const uint8_t> bytes);

// Converts exactly 2 * out.size() digits. Returns false, leaving out untouched,
// when digits has another length or holds a character that is not a digit.
bool fromHex(std::string_view digits, std::span<uint8_t> out);

} // namespace vq
