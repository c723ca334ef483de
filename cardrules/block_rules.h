// What the block dialogs may offer and send, by card type: the block range
// of the last authenticated sector, the key blocks that need the operator's
// confirmation, and the data a write sends.
#pragma once

#include "common/card_family.h"
#include "readerapi/reader.h"

#include <QString>

#include <optional>

namespace cardrules {

// MIFARE One, S70 and FM11RF32: the cards with sectors of blocks and keys.
bool hasSectors(common::CardType type);

struct BlockRange {
    int first;
    int last;
};
// The blocks of the sector for the card type; the other types get 0-12.
BlockRange blockRange(common::CardType type, int sector);

// What the operator types for a write: hexadecimal digits, and bytes of
// text in GBK (a Chinese character takes two). 32 and 16 for the cards with
// sectors, 8 and 4 for the others, which complete the block with "F".
int hexDigits(common::CardType type);
int asciiCharacters(common::CardType type);

// The bytes a read shows: 16 for the cards with sectors, 8 for the others.
int bytesShown(common::CardType type);

// Whether writing the block changes keys: the trailers of the card type,
// blocks 6-9 for the types without sectors. lastSector is the sector last
// authenticated, which tells the S70's sixteen-block sectors apart.
bool isKeyBlock(common::CardType type, int lastSector, int block);

// The block a write sends, or nothing when the text has the wrong length.
// The types without sectors take 8 digits or 4 characters and complete the
// block with "F": twelve bytes 0xFF or twelve letters F.
std::optional<QString> hexBlockToWrite(common::CardType type, const QString& digits);
// The text goes to the card in GBK; notInGbk holds a character GBK cannot
// hold, and then block is empty too.
struct AsciiBlock {
    std::optional<readerapi::Block> block;
    std::optional<QString> notInGbk;
};
AsciiBlock asciiBlockToWrite(common::CardType type, const QString& text);

// A trailer whose access bits do not match their inverted copies locks its
// sector for good: such a block must never be written.
bool hasMalformedAccessBits(const readerapi::Block& trailer);
// The same for a trailer typed as 32 hexadecimal digits; a text that is not
// 32 digits is not judged here (the reader refuses it).
bool hasMalformedAccessBits(const QString& hexDigits);

// The same for the access bits alone, typed as the trailer's 8 digits 12-19
// (bytes 6-9); a text that is not 8 digits is not judged here.
bool hasMalformedAccessBytes(const QString& accessDigits);

// The message that refuses such a write.
QString malformedAccessBitsMessage();

// Whether writing this trailer would freeze its sector for good: with its
// access bits no key could ever change them again, nor write a data block
// (key B counts as a key only where it cannot be read). Such a trailer is
// often a mistake and never undone. False for malformed access bits, which
// are refused on their own.
bool freezesSector(const readerapi::Block& trailer);
// The same for a trailer typed as 32 hexadecimal digits; a text that is not
// 32 digits is not judged here.
bool freezesSector(const QString& hexDigits);
// The message that asks before writing such a trailer, or refuses it.
QString freezesSectorMessage();

} // namespace cardrules
