// Images of whole MIFARE Classic cards (MIFARE One, S70, FM11RF32), and the
// raw and .eml forms other MIFARE tools share them in; the JSON form is in
// card_image_json.h, and files of any form in image_file.h. No Qt: the
// emulated reader loads the same files.
#pragma once

#include "common/card_family.h"
#include "common/sector_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

using ImageBlock = std::array<std::uint8_t, 16>;
using SectorKey = std::array<std::uint8_t, 6>;

// A key of a sector, when one was found.
struct FoundKey {
    bool known = false;
    SectorKey bytes{};
    friend bool operator==(const FoundKey&, const FoundKey&) = default;
};

struct SectorKeys {
    FoundKey a, b;
    friend bool operator==(const SectorKeys&, const SectorKeys&) = default;
};

struct CardImage {
    CardType type = CardType::MifareOne;
    std::array<std::uint8_t, 4> serial{}; // as the card sends it, as block 0 begins
    std::vector<ImageBlock> blocks;       // zeros where a block was not read
    std::vector<std::uint8_t> unread;     // per block: 1 when it was not read
    std::vector<SectorKeys> keys;         // per sector

    SectorLayout layout() const { return SectorLayout::of(type); }
    bool isUnread(int block) const { return unread[static_cast<std::size_t>(block)] != 0; }
    // The sectors with a block not read, in order.
    std::vector<int> unreadSectors() const;
    // The raw bytes, 16 a block.
    std::vector<std::uint8_t> bytes() const;
    friend bool operator==(const CardImage&, const CardImage&) = default;
};

// The families with sectors of blocks: MIFARE One, S70, FM11RF32.
bool hasImage(CardType type);
// Every block zero and read, no keys found.
CardImage blankImage(CardType type);
// An image of the raw bytes, whose size must be the family's; the serial
// number comes from block 0.
std::optional<CardImage> imageOfBytes(CardType type, std::span<const std::uint8_t> bytes);

struct ImageParse {
    bool ok = false;
    CardImage image;   // when ok
    std::string error; // when not: what is wrong, for a person to read
    static ImageParse failed(std::string why) {
        ImageParse result;
        result.error = std::move(why);
        return result;
    }
};

// The image of a raw file's bytes and of an .eml file's, and an .eml file's
// bytes for the image (image_file.h picks the format by the file's name).
// `type` is the family the caller expects: an image of another family (or
// another size) is refused. Without it an image of 4096 bytes is taken for
// an FM11RF32 when its block 0 gives the FM11RF32's selection size, for an
// S70 otherwise.
ImageParse parseRawImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type);
ImageParse parseEmlImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type);
std::string formatEmlImage(const CardImage& image);

// The image with every block of each sector not read whole set to zeros, its
// trailer too: what raw and .eml files hold for such a sector, since they
// cannot mark a block not read. A trailer of zeros is what tells it (no card
// gives one out), so a sector partly read must not keep its trailer there, or
// its missing blocks would pass for zeros on the card.
CardImage withUnreadSectorsCleared(const CardImage& image);

} // namespace common
