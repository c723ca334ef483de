// Key files of any length and content against the key-file parser: the first
// byte picks how many rows are read, the rest is the file.
#include "keys/key_file_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t rows = data[0] % 65;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    const auto entries = keys::parseKeyFile(file, rows);
    if (!entries) {
        if (file.size() >= rows * keys::kKeyFileEntrySize) __builtin_trap(); // enough bytes were there
        return 0;
    }
    if (entries->size() != rows) __builtin_trap();
    for (const auto& entry : *entries)
        if (entry.size() > keys::kKeyFileEntrySize || entry.find('\0') != std::string::npos) __builtin_trap();
    // What is written reads back the same.
    const auto bytes = keys::formatKeyFile(*entries);
    if (keys::parseKeyFile(bytes, rows) != entries) __builtin_trap();
    return 0;
}
