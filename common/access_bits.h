// MIFARE Classic access conditions: bytes 6-8 of a sector trailer hold the
// bits C1, C2, C3 for three data-block groups and the trailer, each with its
// inverted copy. These are the card family's published tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace common {

// Who may do something after authenticating: a bit for key A, a bit for key B.
enum Who : uint8_t { Never = 0, KeyA = 1, KeyB = 2, Either = 3 };

struct DataRights {
    Who read, write, increment, decrementTransferRestore;
};

struct TrailerRights {
    Who keyAWrite, accessRead, accessWrite, keyBRead, keyBWrite;
};

// Condition c = C1 << 2 | C2 << 1 | C3 for groups 0-2 (data) and 3 (trailer),
// or nullopt when the inverted copies do not match (the sector is then blocked).
std::optional<std::array<uint8_t, 4>> decodeAccessBits(uint8_t b6, uint8_t b7, uint8_t b8);
// Bytes 6-8 for four conditions.
std::array<uint8_t, 3> encodeAccessBits(const std::array<uint8_t, 4>& conditions);

DataRights dataRights(uint8_t condition);
TrailerRights trailerRights(uint8_t condition);

} // namespace common
