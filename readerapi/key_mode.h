// Which key of a sector, and the key-mode byte the reader takes for it.
#pragma once

#include <cstdint>

namespace readerapi {

enum class KeyKind : std::uint8_t { A, B };

// The reader's key-mode byte: the key set 0-2, plus 4 for key B.
constexpr std::uint8_t keyMode(int keySet, KeyKind kind) {
    return static_cast<std::uint8_t>(keySet + (kind == KeyKind::B ? 4 : 0));
}

} // namespace readerapi
