// Key files ("*.key"): the visible entries of the sector key table in sector
// order, each exactly twelve single-byte characters, with no terminator,
// separator, line end, header or checksum. The card type decides how many
// entries a file is read for; bytes after them are ignored. No Qt here, so
// that the parser can be fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keys {

inline constexpr std::size_t kKeyFileEntrySize = 12;

// The first `rows` entries of a file's bytes, or nothing when the file holds
// fewer bytes than they need. A zero byte ends its entry early; the bytes are
// kept as they are (lower-case letters stay lower case).
std::optional<std::vector<std::string>> parseKeyFile(std::span<const std::uint8_t> bytes, std::size_t rows);

// The bytes of a file for the entries: the first twelve characters of each,
// padded with zero bytes when an entry is shorter.
std::vector<std::uint8_t> formatKeyFile(std::span<const std::string> entries);

} // namespace keys
