#include "session/sector_key_table.h"

#include "common/factory_key.h"

#include <Qt>

#include <algorithm>

namespace session {

const std::array<QuickKey, 3> kQuickKeys{{
    {"7C41E9D0B236", "&7C-36", Qt::Key_F7},
    {common::kFactoryKeyHex.data(), "&5E-0B", Qt::Key_F8},
    {"2F86A5C3E19D", "&2F-9D", Qt::Key_F9},
}};

QString SectorKeyTable::factoryKey() {
    return QString::fromLatin1(common::kFactoryKeyHex.data(),
                               static_cast<qsizetype>(common::kFactoryKeyHex.size()));
}

SectorKeyTable::SectorKeyTable() {
    entries_.fill(factoryKey());
}

const QString& SectorKeyTable::entry(int sector) const {
    return entries_.at(static_cast<std::size_t>(sector));
}

void SectorKeyTable::setEntry(int sector, const QString& key) {
    entries_.at(static_cast<std::size_t>(sector)) = key;
}

std::vector<QString> SectorKeyTable::first(int count) const {
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, kSize));
    return {entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(n)};
}

void SectorKeyTable::fill(const QString& key, int rows) {
    for (int row = 0; row < std::clamp(rows, 0, kSize); ++row)
        entries_[static_cast<std::size_t>(row)] = key;
}

void SectorKeyTable::replace(std::span<const int> rows, const QString& key) {
    for (int row : rows)
        if (row >= 0 && row < kSize) entries_[static_cast<std::size_t>(row)] = key;
}

void SectorKeyTable::assignFirst(std::span<const QString> entries) {
    const std::size_t n = std::min(entries.size(), entries_.size());
    std::copy_n(entries.begin(), n, entries_.begin());
}

} // namespace session
