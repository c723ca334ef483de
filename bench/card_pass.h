// A whole card read as an automatic test reads it, for each sector a card
// request and its authentication, then every block; timed beside the wire
// time of the bytes it exchanged. The line benchmarks share it.
#pragma once

#include "common/sector_layout.h"
#include "links/stream/frame_exchange.h"
#include "vqrf32.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

struct Pass {
    std::chrono::duration<double> time{};
    uint64_t bytes = 0;
    int32_t baud = 0;
    std::chrono::duration<double> wire() const { return vq::wireTime(bytes, baud); }
    double ratio() const { return time / wire(); }
};

inline bool readCard(int32_t h, const common::SectorLayout& layout) {
    char text[VQ_BLOCK_HEX_SIZE];
    for (int sector = 0; sector < layout.sectorCount(); ++sector) {
        uint32_t serial = 0;
        if (vq_card(h, 0, &serial) != VQ_OK || vq_authentication(h, 0, static_cast<uint8_t>(sector)) != VQ_OK)
            return false;
        for (int block = layout.firstBlock(sector); block <= layout.trailer(sector); ++block)
            if (vq_read_hex(h, static_cast<uint8_t>(block), text) != VQ_OK) return false;
    }
    return true;
}

// The median of several passes on an open handle, counting the bytes the
// link's traffic counter saw; nothing when the card could not be read.
inline std::optional<Pass> medianPass(int32_t h, int32_t baud, common::CardType type,
                                      const std::function<vq::LinkTraffic()>& traffic, int repetitions = 5) {
    std::vector<Pass> passes;
    for (int i = 0; i < repetitions; ++i) {
        const auto before = traffic();
        const auto start = std::chrono::steady_clock::now();
        if (!readCard(h, common::SectorLayout::of(type))) return std::nullopt;
        Pass p;
        p.time = std::chrono::steady_clock::now() - start;
        p.baud = baud;
        const auto after = traffic();
        p.bytes = after.sent - before.sent + after.received - before.received;
        passes.push_back(p);
    }
    std::sort(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) { return a.time < b.time; });
    return passes[passes.size() / 2];
}

} // namespace bench
