#include "keys/key_file_format.h"

#include <algorithm>
#include <cstring>

namespace keys {

std::optional<std::vector<std::string>> parseKeyFile(std::span<const std::uint8_t> bytes, std::size_t rows) {
    if (bytes.size() / kKeyFileEntrySize < rows) return std::nullopt;
    std::vector<std::string> entries;
    entries.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const auto entry = bytes.subspan(row * kKeyFileEntrySize, kKeyFileEntrySize);
        const auto end = std::find(entry.begin(), entry.end(), std::uint8_t{0});
        entries.emplace_back(entry.begin(), end);
    }
    return entries;
}

std::vector<std::uint8_t> formatKeyFile(std::span<const std::string> entries) {
    std::vector<std::uint8_t> bytes(entries.size() * kKeyFileEntrySize, 0);
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const std::size_t n = std::min(entries[row].size(), kKeyFileEntrySize);
        std::memcpy(bytes.data() + row * kKeyFileEntrySize, entries[row].data(), n);
    }
    return bytes;
}

} // namespace keys
