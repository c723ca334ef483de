#include "common/access_bits.h"

namespace common {

std::optional<std::array<uint8_t, 4>> decodeAccessBits(uint8_t b6, uint8_t b7, uint8_t b8) {
    const unsigned c1 = b7 >> 4, c2 = b8 & 0x0F, c3 = b8 >> 4;
    const unsigned nc1 = b6 & 0x0F, nc2 = b6 >> 4, nc3 = b7 & 0x0F;
    if ((c1 ^ nc1) != 0x0F || (c2 ^ nc2) != 0x0F || (c3 ^ nc3) != 0x0F) return std::nullopt;
    std::array<uint8_t, 4> out{};
    for (unsigned g = 0; g < 4; ++g)
        out[g] = static_cast<uint8_t>(((c1 >> g) & 1) << 2 | ((c2 >> g) & 1) << 1 | ((c3 >> g) & 1));
    return out;
}

std::array<uint8_t, 3> encodeAccessBits(const std::array<uint8_t, 4>& conditions) {
    unsigned c1 = 0, c2 = 0, c3 = 0;
    for (unsigned g = 0; g < 4; ++g) {
        c1 |= ((conditions[g] >> 2) & 1u) << g;
        c2 |= ((conditions[g] >> 1) & 1u) << g;
        c3 |= (conditions[g] & 1u) << g;
    }
    return {static_cast<uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)),
            static_cast<uint8_t>(c1 << 4 | (~c3 & 0x0F)), static_cast<uint8_t>(c3 << 4 | c2)};
}

DataRights dataRights(uint8_t c) {
    static constexpr DataRights table[8] = {
        {Either, Either, Either, Either}, // 000 transport configuration
        {Either, Never, Never, Either},   // 001 value block, decrement only
        {Either, Never, Never, Never},    // 010 read only
        {KeyB, KeyB, Never, Never},       // 011
        {Either, KeyB, Never, Never},     // 100
        {KeyB, Never, Never, Never},      // 101
        {Either, KeyB, KeyB, Either},     // 110 value block
        {Never, Never, Never, Never},     // 111
    };
    return table[c & 7];
}

TrailerRights trailerRights(uint8_t c) {
    static constexpr TrailerRights table[8] = {
        {KeyA, KeyA, Never, KeyA, KeyA},      // 000
        {KeyA, KeyA, KeyA, KeyA, KeyA},       // 001 transport configuration
        {Never, KeyA, Never, KeyA, Never},    // 010
        {KeyB, Either, KeyB, Never, KeyB},    // 011
        {KeyB, Either, Never, Never, KeyB},   // 100
        {Never, Either, KeyB, Never, Never},  // 101
        {Never, Either, Never, Never, Never}, // 110
        {Never, Either, Never, Never, Never}, // 111
    };
    return table[c & 7];
}

} // namespace common
