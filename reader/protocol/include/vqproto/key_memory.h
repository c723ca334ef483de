// A reader's key memory: three key sets, key A and key B of each of 64
// sectors, as LoadKey stores them and AuthStored reads them. The emulated
// reader keeps one; so does this side for a PC/SC reader, which keeps no keys
// of ours across commands. Safe to use from several threads at once.
#pragma once

#include "common/factory_key.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace vq {

inline constexpr int kKeySets = 3;
inline constexpr int kKeySectors = 64;

using SectorKey = std::array<uint8_t, 6>;
// Every key of a fresh reader.
inline constexpr SectorKey kFactoryKey = common::kFactoryKey;

class KeyMemory {
public:
    KeyMemory() { reset(); }

    // By key mode (0-2: key A of key set 1-3; 4-6: key B, as validKeyMode
    // says) and sector 0-63. Another mode or sector, or a key of another
    // size, stores nothing and gives false; reads give nothing.
    bool store(uint8_t keyMode, int sector, std::span<const uint8_t> key);
    std::optional<SectorKey> stored(uint8_t keyMode, int sector) const;

    // By key set 0-2 and key A or B, as the emulator's control API shows them.
    std::optional<SectorKey> key(int set, bool keyB, int sector) const;

    // The factory key everywhere.
    void reset();

private:
    mutable std::mutex mutex_;
    SectorKey keys_[kKeySets][2][kKeySectors];
};

} // namespace vq
