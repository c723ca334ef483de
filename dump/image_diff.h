// Two card images compared sector by sector, for `taplab-dump diff A B`: the
// keys that changed, the blocks whose bytes or access rights changed, with
// what they hold in words (block 0, value blocks, the MAD), and the share of
// blocks that differ. A block or key an image does not know is unknown on
// that side, never zeros. Shown as text for an operator, one sector a
// paragraph, or as one JSON document (docs/card-images.md).
#pragma once

#include "common/card_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dump {

// The exit statuses of a diff, as diff(1) has them.
enum DiffExit : int {
    kImagesEqual = 0,
    kImagesDiffer = 1,
    kDiffBadUsage = 2, // a file name without an image's extension, images of two card types
    kDiffBadFile = 3,  // a file that cannot be read as an image
};

// Who may do what with one block, as its sector's trailer says.
struct BlockRights {
    enum class State { Known, TrailerNotRead, Malformed };
    State state = State::TrailerNotRead;
    std::uint8_t condition = 0; // C1 C2 C3 as a number 0-7, when known
    std::string words;          // "read A|B, write B", "unknown: the trailer was not read", ...
    friend bool operator==(const BlockRights&, const BlockRights&) = default;
};

// Block 0 as the manufacturer wrote it: the serial number, its check byte
// (the exclusive or of the serial's four bytes), the answer to the selection
// and the answer to the request.
struct ManufacturerBlock {
    std::array<std::uint8_t, 4> serial{};
    std::uint8_t bcc = 0;
    std::uint8_t expectedBcc = 0;
    std::uint8_t sak = 0;
    std::uint16_t atqa = 0; // bytes 6 and 7, low byte first
    bool bccGood() const { return bcc == expectedBcc; }
};
ManufacturerBlock decodeManufacturerBlock(const common::ImageBlock& block);

// A block in the value format: the value (four bytes, low byte first), its
// inverse, the value again, then an address byte, its inverse, the address,
// its inverse.
struct ValueBlock {
    std::int32_t value = 0;
    std::uint8_t address = 0;
    std::string flaw; // empty when the block is well formed, else the first copy that does not match
    bool wellFormed() const { return flaw.empty(); }
};
ValueBlock decodeValueBlock(const common::ImageBlock& block);

// The MIFARE application directory (MAD): in sector 0 for sectors 1-15
// (version 1), and on a 4 KB card also in sector 16 for sectors 17-39
// (version 2), announced by the general purpose byte of sector 0's trailer
// (byte 9: bit 7 a MAD is there, bits 0-1 its version).
struct Mad {
    std::uint8_t crc = 0;
    std::uint8_t expectedCrc = 0;            // of the info byte and the entries
    std::uint8_t info = 0;                   // bits 0-5: the card publisher sector, 0 for none
    int firstSector = 1;                     // of the entries: 1, or 17 for version 2
    std::vector<std::uint16_t> applications; // function cluster code high, application code low
    bool crcGood() const { return crc == expectedCrc; }
    friend bool operator==(const Mad&, const Mad&) = default;
};
// The MAD's checksum: CRC-8, polynomial x^8+x^4+x^3+x^2+1, starting at 0xC7.
std::uint8_t madCrc(std::span<const std::uint8_t> bytes);
// "free", "NDEF", ...; empty for an application code we have no name for.
std::string applicationName(std::uint16_t application);

struct MadSide {
    // Absent: not announced; NotRead: sector 0's trailer or the MAD's blocks not read.
    enum class State { Present, Absent, NotRead };
    State state = State::Absent;
    std::uint8_t purposeByte = 0; // sector 0's general purpose byte, when its trailer was read
    Mad mad;                      // when present
};
// The MAD of one version as an image holds it.
MadSide madOf(const common::CardImage& image, int version);

// The MAD of one version as each image holds it, when the two differ.
struct MadDiff {
    int version = 1; // 1 in sector 0, 2 in sector 16
    MadSide a, b;
};

struct BlockDiff {
    enum class Kind { Manufacturer, Data, Trailer };
    int block = 0;
    Kind kind = Kind::Data;
    std::optional<common::ImageBlock> a, b; // nothing where the image did not read the block
    bool contentsDiffer = false;            // bytes differ, or read in one image only
    BlockRights rightsA, rightsB;
    bool rightsDiffer() const { return rightsA != rightsB; }
    // Where the contents differ: block 0 decoded; a data block decoded as a
    // value block on both sides when either side is in the value format or
    // gives it the conditions of one (001 or 110).
    std::optional<ManufacturerBlock> manufacturerA, manufacturerB;
    std::optional<ValueBlock> valueA, valueB;
};

struct KeyChange {
    char key = 'A';                        // 'A' or 'B'
    std::optional<common::SectorKey> a, b; // nothing where the image does not know the key
};

struct SectorDiff {
    int sector = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int blocksDiffering = 0; // whose contents differ
    int unreadInBoth = 0;
    std::vector<KeyChange> keys;                 // the keys that changed
    std::vector<BlockDiff> blocks;               // whose contents or rights differ, in order
    std::optional<std::string> accessA, accessB; // the trailer's conditions in one line; nothing when unknown
    std::optional<MadDiff> mad;
    bool identical() const { return keys.empty() && blocks.empty() && !mad; }
};

struct ImageDiff {
    common::CardType type = common::CardType::MifareOne;
    std::optional<std::array<std::uint8_t, 4>> serialA, serialB; // nothing when unknown
    int blockCount = 0;
    int blocksDiffering = 0; // bytes differ, or read in one image only
    int readInOneOnly = 0;
    int unreadInBoth = 0;            // not counted as differing, nor known to be the same
    std::vector<SectorDiff> sectors; // every sector, in order
    bool equal() const;
};

// The keys an image knows for a sector. An image that records keys found (a
// JSON image with keys) knows those, and a key B its access conditions make
// readable from a trailer it read; one that records none (raw, .eml) knows
// the bytes of the trailers it read.
common::SectorKeys knownKeys(const common::CardImage& image, int sector);

// Compares two images of one card type; throws std::invalid_argument for two types.
ImageDiff compareImages(const common::CardImage& a, const common::CardImage& b);

struct DiffOptions {
    bool json = false;          // one JSON document in place of the text
    bool hideIdentical = false; // leave out the sectors without a difference
    // The card a 4096-byte raw or .eml image is of (S70 or FM11RF32). Without
    // it, such an image takes the type of a JSON image compared with it, or
    // the one its block 0 gives.
    std::optional<common::CardType> type;
};

// The renderings of a comparison; nameA and nameB say which image is which.
std::string diffText(const ImageDiff& diff, const std::string& nameA, const std::string& nameB,
                     bool hideIdentical);
std::string diffJson(const ImageDiff& diff, const std::string& nameA, const std::string& nameB,
                     bool hideIdentical);

// `taplab-dump diff A B`: reads both files (a sector whose trailer is zeros in
// a raw or .eml file is one not read, as `write` takes it), compares them
// and renders the comparison into `out`. Returns a DiffExit; on 2 and 3 `err`
// holds the message for standard error (one line, without the program's
// name) and `out` is empty.
int runDiff(const std::string& a, const std::string& b, const DiffOptions& options, std::string& out,
            std::string& err);

} // namespace dump
