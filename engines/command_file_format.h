// Command files ("*.cmd"): the script's records in order, 44 bytes each
// (kind, three parameter bytes, forty bytes of text up to its zero byte),
// with no header, count or checksum. No Qt, so that it can be fuzzed alone.
#pragma once

#include "engines/operation_script.h"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace engines {

inline constexpr std::size_t kCommandRecordSize = 44;

enum class CommandFileError {
    BadLength, // not a whole number of records
    TooMany,   // more records than a script holds
};

// The script a file's bytes hold, or why they are refused. A text with no
// zero byte in its forty bytes is cut at forty; kinds are not judged.
std::variant<OperationScript, CommandFileError> parseCommandFile(std::span<const std::uint8_t> bytes);

// The file's bytes: each text up to its zero byte, zeros after it.
std::vector<std::uint8_t> formatCommandFile(const OperationScript& script);

} // namespace engines
