// Key A or key B as the session stores it and as a Key A / Key B pair of
// radio buttons shows it, converted to and from the library's KeyKind.
#pragma once

#include "readerapi/key_mode.h"

#include <cstdint>

namespace session {

using readerapi::KeyKind;

// The session's keyType: 1 key A, 0 key B.
constexpr KeyKind keyKindOfType(std::uint8_t keyType) {
    return keyType == 1 ? KeyKind::A : KeyKind::B;
}
constexpr std::uint8_t keyTypeOf(KeyKind kind) {
    return kind == KeyKind::A ? 1 : 0;
}

// The checked radio of the pair: 0 key A, 1 key B.
constexpr KeyKind keyKindOfRadio(int index) {
    return index == 1 ? KeyKind::B : KeyKind::A;
}
constexpr int radioOf(KeyKind kind) {
    return kind == KeyKind::B ? 1 : 0;
}

} // namespace session
