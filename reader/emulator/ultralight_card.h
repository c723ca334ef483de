// MIFARE Ultralight: 16 pages of 4 bytes, no keys.
//
//   page 0   SN0 SN1 SN2 BCC0      serial number, BCC0 = 88 ^ SN0 ^ SN1 ^ SN2
//   page 1   SN3 SN4 SN5 SN6       BCC1 = SN3 ^ SN4 ^ SN5 ^ SN6
//   page 2   BCC1 internal lock0 lock1
//   page 3   OTP0-OTP3             one-time programmable: bits can only be set
//   pages 4-15                     data
//
// A read answers four pages from the page asked, wrapping from page 15 to
// page 0. A write is the compatibility write: 16 bytes, of which the first
// four go into the page. Pages 0 and 1 are read-only; in page 2 only the lock
// bytes are written, ORed in. Lock byte 0 holds L7-L4 (bits 7-4), L-OTP (3)
// and the block-locking bits BL15-10 (2), BL9-4 (1), BL-OTP (0); lock byte 1
// holds L15-L8. A lock bit makes its page read-only; a block-locking bit
// freezes the lock bits of its pages.
//
// The control API shows page n as block n: its four bytes, then twelve zeros,
// as for the other cards of 4-byte blocks.
#pragma once

#include "card.h"

namespace vqemu {

class UltralightCard : public Card {
public:
    static constexpr int kPages = 16;
    static constexpr int kPageSize = 4;
    static constexpr size_t kImageSize = kPages * kPageSize;

    // A fresh card: serial pages from the seven-byte serial, the rest zero.
    explicit UltralightCard(const std::vector<uint8_t>& uid);
    // A card loaded from a 64-byte image; pages 0 and 1 give the serial number.
    explicit UltralightCard(std::span<const uint8_t> image);

    int blockCount() const override { return kPages; }
    std::optional<Block> storedBlock(int page) override;
    // Refused for a page outside the card or bytes beyond the first four that are not zero.
    bool storeBlock(int page, const Block& data) override;
    // One area without keys: authentication is answered "not supported".
    int sectorOfBlock(int page) const override { return validPage(page) ? 0 : -1; }
    Status read(int page, Block& out) override;
    Status write(int page, const Block& data) override;

private:
    using Page = std::array<uint8_t, kPageSize>;
    static bool validPage(int page) { return page >= 0 && page < kPages; }
    Page& page(int p) { return pages_[static_cast<size_t>(p)]; }

    std::array<Page, kPages> pages_{};
};

} // namespace vqemu
