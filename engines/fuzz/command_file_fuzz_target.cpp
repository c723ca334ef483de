// Command files of any length and content against the command-file parser.
#include "engines/command_file_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto parsed = engines::parseCommandFile(file);
    const auto* script = std::get_if<engines::OperationScript>(&parsed);
    if (!script) {
        const bool whole = size % engines::kCommandRecordSize == 0;
        const bool fits = size / engines::kCommandRecordSize <= engines::OperationScript::kCapacity;
        if (whole && fits) __builtin_trap(); // a good file was refused
        return 0;
    }
    if (script->size() * engines::kCommandRecordSize != size) __builtin_trap();
    for (std::size_t i = 0; i < script->size(); ++i) {
        const engines::ScriptOperation& op = script->at(i);
        if (op.text.size() > engines::ScriptOperation::kTextSize) __builtin_trap();
        if (!op.withinCard()) continue;
        // A step let through names only what the card has: the trailer "5.Modify Key"
        // writes fits its byte, and key modes and sectors are the key memory's.
        const int sector = op.kind == 5 ? op.param1 : op.param2;
        const int trailer = sector < 32 ? 4 * sector + 3 : 128 + 16 * (sector - 32) + 15;
        if (op.kind == 5 && trailer > 255) __builtin_trap();
        if ((op.kind == 0 || op.kind == 2) && (sector > 39 || op.param1 == 3 || op.param1 > 6))
            __builtin_trap();
    }
    // What is written reads back the same.
    const auto again = engines::parseCommandFile(engines::formatCommandFile(*script));
    if (!std::holds_alternative<engines::OperationScript>(again) ||
        std::get<engines::OperationScript>(again) != *script)
        __builtin_trap();
    return 0;
}
