#include "vqproto/key_memory.h"

#include "vqproto/argument_checks.h"

#include <algorithm>

namespace vq {

namespace {

bool inRange(int set, int sector) {
    return set >= 0 && set < kKeySets && sector >= 0 && sector < kKeySectors;
}

} // namespace

bool KeyMemory::store(uint8_t keyMode, int sector, std::span<const uint8_t> key) {
    if (!validKeyMode(keyMode) || !inRange(keyMode & 3, sector) || key.size() != kFactoryKey.size())
        return false;
    std::lock_guard lock(mutex_);
    std::copy(key.begin(), key.end(), keys_[keyMode & 3][keyMode >= 4][sector].begin());
    return true;
}

std::optional<SectorKey> KeyMemory::stored(uint8_t keyMode, int sector) const {
    if (!validKeyMode(keyMode)) return std::nullopt;
    return key(keyMode & 3, keyMode >= 4, sector);
}

std::optional<SectorKey> KeyMemory::key(int set, bool keyB, int sector) const {
    if (!inRange(set, sector)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return keys_[set][keyB][sector];
}

void KeyMemory::reset() {
    std::lock_guard lock(mutex_);
    for (auto& set : keys_)
        for (auto& ab : set)
            for (auto& k : ab)
                k = kFactoryKey;
}

} // namespace vq
