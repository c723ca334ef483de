// MIFARE Classic memory cards: MIFARE One 1K, S70 4K and FM11RF32.
#pragma once

#include "card.h"
#include "common/access_bits.h"
#include "common/sector_layout.h"

namespace vqemu {

using common::Who;

class ClassicCard : public Card {
public:
    static bool isClassic(CardKind kind);
    static int blockCountOf(CardKind kind);

    // A fresh card: zero data, default keys and access bits.
    ClassicCard(CardKind kind, const std::vector<uint8_t>& uid);
    // A card loaded from a memory image; block 0 gives the serial number.
    ClassicCard(CardKind kind, std::span<const uint8_t> image);

    const common::SectorLayout& layout() const { return layout_; }
    int sectorOfBlock(int block) const override { return layout_.sectorOf(block); }

    void dropAuthentication() override { authSector_ = -1; }
    int blockCount() const override { return static_cast<int>(blocks_.size()); }
    Block* block(int b) override;
    Status authenticate(int sector, bool keyB, const Key& key) override;
    Status read(int block, Block& out) override;
    Status write(int block, const Block& data) override;
    Status readValue(int block, int32_t& value) override;
    Status initValue(int block, int32_t value) override;
    Status addValue(int block, int32_t amount, bool increment) override;

private:
    const Block& trailerOf(int sector) const { return blocks_[static_cast<size_t>(layout_.trailer(sector))]; }
    // Checks range and authentication and finds the access condition of the
    // block's group; 0 when access may be tried.
    Status prepare(int block, uint8_t& condition) const;
    Who me() const { return authKeyB_ ? common::KeyB : common::KeyA; }

    common::SectorLayout layout_;
    std::vector<Block> blocks_;
    int authSector_ = -1;
    bool authKeyB_ = false;
};

} // namespace vqemu
