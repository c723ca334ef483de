// The access conditions of a sector trailer, as an operator reads them:
// bytes 6-9 of the trailer (three access-bit bytes, with their inverted
// copies, and the user byte) decoded into who may do what with each block
// and each key part, and encoded back. The card family's published table is
// in common/access_bits.h, shared with the emulated card.
#pragma once

#include "common/access_bits.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace cardrules {

class AccessConditions {
public:
    // Groups 0-2 are the data blocks (a large sector's in fives), 3 the trailer.
    static constexpr int kTrailerGroup = 3;

    // From bytes 6-9 of a trailer; nothing when the inverted copies do not match.
    static std::optional<AccessConditions> decode(std::span<const std::uint8_t, 4> bytes);
    // From a whole trailer block.
    static std::optional<AccessConditions> ofTrailer(std::span<const std::uint8_t, 16> trailer);
    explicit AccessConditions(const std::array<std::uint8_t, 4>& conditions, std::uint8_t userByte = 0x69);

    // Bytes 6-9 for the trailer.
    std::array<std::uint8_t, 4> encode() const;

    // The condition C1 C2 C3 of a group, as a number 0-7.
    std::uint8_t condition(int group) const { return conditions_.at(static_cast<std::size_t>(group)); }
    common::DataRights data(int group) const { return common::dataRights(condition(group)); }
    common::TrailerRights trailer() const { return common::trailerRights(condition(kTrailerGroup)); }
    // Where key B can be read it is plain data, not a key.
    bool keyBReadable() const { return trailer().keyBRead != common::Never; }

    // One line for the operator, e.g. "data: read A|B, write B; key B readable".
    // A large sector's data groups are named by their blocks (0-4, 5-9, 10-14).
    QString describe(bool largeSector = false) const;

private:
    std::array<std::uint8_t, 4> conditions_;
    std::uint8_t userByte_;
};

} // namespace cardrules
