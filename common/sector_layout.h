// How the blocks of a MIFARE Classic memory card are numbered: sectors of
// four blocks, and on the S70 eight large sectors of sixteen from block 128
// on. The last block of each sector is its trailer, which holds the keys and
// the access bits.
#pragma once

#include "common/card_family.h"

namespace common {

class SectorLayout {
public:
    // A layout of no sectors for the families without one.
    static constexpr SectorLayout of(CardType type) {
        return SectorLayout(cardFamily(type).sectors, type == CardType::MifareS70);
    }

    static constexpr int kSmallSectorBlocks = 4;
    static constexpr int kLargeSectorBlocks = 16;
    static constexpr int kFirstLargeSector = 32;

    constexpr int sectorCount() const { return sectors_; }
    constexpr int blockCount() const {
        return sectors_ == 0 ? 0 : firstBlock(sectors_ - 1) + blocksIn(sectors_ - 1);
    }
    constexpr bool hasSector(int sector) const { return sector >= 0 && sector < sectors_; }
    constexpr bool hasBlock(int block) const { return block >= 0 && block < blockCount(); }

    // For a sector of the layout.
    constexpr int blocksIn(int sector) const {
        return isLarge(sector) ? kLargeSectorBlocks : kSmallSectorBlocks;
    }
    constexpr int firstBlock(int sector) const {
        return isLarge(sector) ? kFirstLargeSector * kSmallSectorBlocks +
                                     kLargeSectorBlocks * (sector - kFirstLargeSector)
                               : kSmallSectorBlocks * sector;
    }
    constexpr int trailer(int sector) const { return firstBlock(sector) + blocksIn(sector) - 1; }

    // -1 for a block outside the layout.
    constexpr int sectorOf(int block) const {
        if (!hasBlock(block)) return -1;
        constexpr int firstLargeBlock = kFirstLargeSector * kSmallSectorBlocks;
        if (largeSectors_ && block >= firstLargeBlock)
            return kFirstLargeSector + (block - firstLargeBlock) / kLargeSectorBlocks;
        return block / kSmallSectorBlocks;
    }
    constexpr bool isTrailer(int block) const { return hasBlock(block) && block == trailer(sectorOf(block)); }
    // The block's group in the trailer's access bits: 0-2 for data blocks
    // (a large sector's data blocks in groups of five), 3 for the trailer.
    constexpr int accessGroup(int block) const {
        const int sector = sectorOf(block);
        if (sector < 0) return -1;
        const int k = block - firstBlock(sector);
        if (block == trailer(sector)) return 3;
        return blocksIn(sector) == kSmallSectorBlocks ? k : k / 5;
    }

private:
    constexpr SectorLayout(int sectors, bool largeSectors) : sectors_(sectors), largeSectors_(largeSectors) {}
    constexpr bool isLarge(int sector) const { return largeSectors_ && sector >= kFirstLargeSector; }

    int sectors_;
    bool largeSectors_;
};

} // namespace common
