#include "engines/operation_script.h"

#include "common/sector_layout.h"

namespace engines {

namespace {

constexpr common::SectorLayout kLayout = common::SectorLayout::of(common::CardType::MifareS70);

bool isKeyMode(std::uint8_t mode) {
    return mode <= 2 || (mode >= 4 && mode <= 6);
}

std::string bounded(std::string_view text) {
    return std::string(text.substr(0, ScriptOperation::kTextSize));
}

} // namespace

std::string operationName(std::uint8_t kind) {
    if (kind < kOperationNames.size()) return kOperationNames[kind];
    return "Unknown operation " + std::to_string(kind);
}

ScriptOperation ScriptOperation::loadKey(std::uint8_t keyMode, std::uint8_t sector, std::string_view key) {
    return {0, keyMode, sector, kUnused, bounded(key)};
}

ScriptOperation ScriptOperation::authentication(std::uint8_t keyMode, std::uint8_t sector) {
    return {2, keyMode, sector, kUnused, {}};
}

ScriptOperation ScriptOperation::read(std::uint8_t block) {
    return {3, block, kUnused, kUnused, {}};
}

ScriptOperation ScriptOperation::write(std::uint8_t block, std::string_view data) {
    return {4, block, kUnused, kUnused, bounded(data)};
}

ScriptOperation ScriptOperation::modifyKey(std::uint8_t sector, std::string_view trailer) {
    return {5, sector, kUnused, kUnused, bounded(trailer)};
}

ScriptOperation ScriptOperation::plain(OperationKind k) {
    return {static_cast<std::uint8_t>(k), kUnused, kUnused, kUnused, {}};
}

bool ScriptOperation::withinCard() const {
    switch (static_cast<OperationKind>(kind)) {
    case OperationKind::LoadKey:
    case OperationKind::Authentication:
        return isKeyMode(param1) && kLayout.hasSector(param2);
    case OperationKind::Read:
    case OperationKind::Write:
        return kLayout.hasBlock(param1);
    case OperationKind::ModifyKey:
        return kLayout.hasSector(param1);
    default:
        return true;
    }
}

std::string ScriptOperation::description() const {
    const std::string p1 = std::to_string(param1), p2 = std::to_string(param2);
    switch (kind) {
    case 0:
        return "Key Mode" + p1 + "  Sector:" + p2 + "  Key:" + text;
    case 2:
        return "Key Mode:" + p1 + "  Sector:" + p2;
    case 3:
        return "Operated Sector:" + p1;
    case 4:
        return "Operated Sector:" + p1 + "  Write Data:" + text;
    case 5:
        return "Sector:" + p1 + "  Modify Key:" + text;
    default:
        return {};
    }
}

bool OperationScript::append(const ScriptOperation& operation) {
    if (full()) return false;
    operations_.push_back(operation);
    return true;
}

void OperationScript::remove(std::size_t index) {
    if (index < operations_.size())
        operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(index));
}

void OperationScript::replace(std::size_t index, const ScriptOperation& operation) {
    if (index < operations_.size()) operations_[index] = operation;
}

} // namespace engines
