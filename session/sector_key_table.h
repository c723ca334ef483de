// The session's MIFARE sector keys: one key per sector, held as the twelve
// characters the operator typed or a key file gave (meant as hexadecimal
// digits; the reader judges them). Card types show, download and store in
// key files only their first rows.
#pragma once

#include "common/card_family.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace session {

// A key that fills every row at once, with its button and its key in the
// 16/64-row dialog.
struct QuickKey {
    const char* key;
    const char* label;
    int shortcut; // Qt::Key
};

extern const std::array<QuickKey, 3> kQuickKeys;

class SectorKeyTable {
public:
    static constexpr int kSize = 64;
    static constexpr int kKeyLength = 12;
    // The factory key as the key fields show it.
    static QString factoryKey();

    // Every entry holds the factory key.
    SectorKeyTable();

    // The rows shown, downloaded and stored in files for the card type.
    static int visibleRows(common::CardType type) { return common::cardFamily(type).keyRows; }

    // Entry n of 0-63.
    const QString& entry(int sector) const;
    void setEntry(int sector, const QString& key);
    // The first count entries, in sector order.
    std::vector<QString> first(int count) const;

    // Puts key into the first rows entries.
    void fill(const QString& key, int rows);
    // Puts key into each of the given rows; rows off the table are passed over.
    void replace(std::span<const int> rows, const QString& key);
    // Takes entries 0 to entries.size() - 1 from the list, the rest stays.
    void assignFirst(std::span<const QString> entries);

    bool operator==(const SectorKeyTable&) const = default;

private:
    std::array<QString, kSize> entries_;
};

} // namespace session
