#include "engines/command_file_format.h"

#include <algorithm>

namespace engines {

std::variant<OperationScript, CommandFileError> parseCommandFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % kCommandRecordSize != 0) return CommandFileError::BadLength;
    if (bytes.size() / kCommandRecordSize > OperationScript::kCapacity) return CommandFileError::TooMany;
    OperationScript script;
    for (std::size_t at = 0; at < bytes.size(); at += kCommandRecordSize) {
        const auto record = bytes.subspan(at, kCommandRecordSize);
        const auto text = record.subspan(4);
        const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
        script.append({record[0], record[1], record[2], record[3], std::string(text.begin(), end)});
    }
    return script;
}

std::vector<std::uint8_t> formatCommandFile(const OperationScript& script) {
    std::vector<std::uint8_t> bytes(script.size() * kCommandRecordSize, 0);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const ScriptOperation& op = script.at(i);
        auto* record = bytes.data() + i * kCommandRecordSize;
        record[0] = op.kind;
        record[1] = op.param1;
        record[2] = op.param2;
        record[3] = op.param3;
        std::copy_n(op.text.begin(), std::min(op.text.size(), ScriptOperation::kTextSize), record + 4);
    }
    return bytes;
}

} // namespace engines
