// The key every sector of a new card holds, key A and key B: the one place
// it is written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace common {

inline constexpr std::array<std::uint8_t, 6> kFactoryKey{0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B};

namespace detail {
constexpr std::array<char, 13> upperHex(const std::array<std::uint8_t, 6>& bytes) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::array<char, 13> text{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}
inline constexpr std::array<char, 13> kFactoryKeyDigits = upperHex(kFactoryKey);
} // namespace detail

// As the key fields show it: twelve upper-case hexadecimal digits.
inline constexpr std::string_view kFactoryKeyHex{detail::kFactoryKeyDigits.data(), 12};

} // namespace common
