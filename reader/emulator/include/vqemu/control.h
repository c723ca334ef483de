// Control API of the emulated reader, for tests and tools.
//
// The emulated reader is one per process: port USB opens it. Tests place and
// remove cards, inject failures, read back what the reader and the cards hold,
// and read the log of library calls once they have turned it on.
// Everything here is thread-safe.
#pragma once

#include "common/factory_key.h"

#include "common/card_family.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vqemu {

// The card families, as the program knows them (common/card_family.h): tag
// type, selection size, serial length and memory layout come from there.
using CardKind = common::CardType;

using CardId = int;
using Block = std::array<uint8_t, 16>;
using Key = std::array<uint8_t, 6>;

// Serial number of the default card and of cards placed without one.
inline constexpr uint32_t kDefaultSerial = 0xD43C518Au;
// Key A and key B of every sector of a fresh card, and the reader's factory keys.
inline constexpr Key kDefaultKey = common::kFactoryKey;
inline constexpr uint32_t kDefaultAccessBits = 0xFF078069u; // bytes 6-9 of a trailer

// Places a card in the field; serial 0 means kDefaultSerial. Returns its id.
CardId placeCard(CardKind kind, uint32_t serial = 0);
// Places a memory card with the given image (16 bytes a block, 4 for the
// cards of 4-byte blocks and pages; block 0 gives the serial number, an
// Ultralight's pages 0-1 its seven bytes). Returns nullopt when the image
// size does not fit the kind.
std::optional<CardId> placeCardImage(CardKind kind, std::span<const uint8_t> image);
bool removeCard(CardId id);
void clearField();
std::vector<CardId> cardsInField();
// Kind, serial and block count are told of a card in the field or kept aside.
std::optional<CardKind> cardKind(CardId id);
// The serial number vq_anticoll returns: for a seven-byte serial the
// cascade tag 0x88 and the first three bytes.
std::optional<uint32_t> cardSerial(CardId id);
bool cardHalted(CardId id);
// Card memory as stored, bypassing keys, access and lock bits. A block or
// page of 4 bytes is shown as a Block of those bytes and twelve zeros, and
// stored only from such a Block. The serial number a card answers with is
// the one it was placed with: storing block 0 (an Ultralight's pages 0-1)
// does not change it.
std::optional<Block> cardBlock(CardId id, int block);
bool setCardBlock(CardId id, int block, const Block& data);
int cardBlockCount(CardId id);
// The card answers requests with this tag type from now on, as a card of a
// family the program does not know would.
bool setTagType(CardId id, uint16_t tagType);
// The card leaves the field once the reader has handled `operations` more frames.
bool leaveFieldAfter(CardId id, int operations);
// A torn write: a block write of the card (vq_write, vq_write_hex), the
// next one or the one after `writesBefore` more, takes it out of the field
// in the middle, leaving the block as it was
// (TornBlock::Old) or as the write makes it (TornBlock::New); the write gives
// VQ_NO_CARD, as a reader whose card went away answers. The card is kept
// aside with its memory (cardBlock reads it there) until putBack puts it in
// the field again, as an operator lays the card back on the reader.
enum class TornBlock { Old, New };
bool tearWrite(CardId id, TornBlock leaves, int writesBefore = 0);
bool putBack(CardId id);
// The cards kept aside.
std::vector<CardId> cardsAside();
// A worn cell: writes to the block are acknowledged (VQ_OK) and store
// nothing. stuck false mends it.
bool setStuckBlock(CardId id, int block, bool stuck);

// ---- Smart cards ----

// The identifier (PUPI) of a Type B card, in the order the card sends it:
// bytes 1-4 of its answer to vq_request_b.
using Pupi = std::array<uint8_t, 4>;
inline constexpr Pupi kDefaultPupi = {0x2A, 0x61, 0x3F, 0x90};
// Places an ISO/IEC 14443 Type B CPU card, which answers in the reader's
// Type B mode only. The program's card families have no Type B member, so
// cardKind() gives nullopt for it. Returns its id.
CardId placeTypeBCard(const Pupi& pupi = kDefaultPupi);

// The contact seat (0x0C) and SAM slots (0x0D-0x0F) as the reader holds them.
struct CpuSeatState {
    bool card = false;    // a card is in the seat
    bool powered = false; // reset, and not powered down since
    uint8_t protocol = 0; // the parameters vq_setcpupara stored
    uint8_t time = 0;
};
// The ISO/IEC 14443-4 frames of the last command to a contactless CPU card.
struct BlockExchange {
    int commandBlocks = 0; // I-blocks that carried the command
    int answerBlocks = 0;  // I-blocks that carried the answer
    int largestFrame = 0;  // bytes, PCB and CRC included, either way
};

// The field and seats a configuration in the syntax of VQRF32_EMU_CARDS
// names: the field is emptied first, seats not named keep their cards.
// Returns what was skipped, as fieldConfigErrors() does from now on.
std::string setField(std::string_view config);
// The reader answers no frame (every exchange gives VQ_ERR_LINK), as one
// whose cable came loose; false, it answers again. reset() ends it too.
void setSilent(bool silent);
// The reader runs at this baud rate and answers only frames sent at it (0:
// at every rate, as by default), as an RS-485 reader on a bus does.
void answerOnlyAtBaud(int32_t baud);
// Switches the reader off and on: a rate set with vq_changebaud_485 takes
// effect only now. The RF field restarts (cards lose power and wake from
// halt); memory, keys, address and settings are kept.
void powerCycle();
// The reader reports a protocol generation the library does not speak, so
// vq_init and vq_init_485 return -115.
void setIncompatible(bool incompatible);
// The protocol generation the reader answers the greeting with: 1 is a reader
// that knows no sequence numbers (it stays silent on a sequenced frame), 2
// the default; any other makes vq_init and vq_init_485 return -115.
void setProtocolGeneration(int generation);
// Stores a byte of the reader's settings memory (srd_alleeprom) as it is,
// even a value the reader's own commands would refuse. False off its 16 bytes.
bool setSettingsByte(int offset, uint8_t value);
// The nth call (1 = the next one) of the named library operation returns `result`
// without reaching the reader. Several failures may be pending at once.
// Works whether or not calls are logged. Refused, and nothing pending, when
// the request makes no sense:
enum class FailCall {
    Pending,          // accepted
    UnknownOperation, // no C operation has that name
    NthBelowOne,      // nth must be 1 or more
    ResultOutOfRange, // a status operation returns a 16-bit value
    ResultIsSuccess,  // 0 from a status operation, or a handle from vq_init or
                      // vq_init_485, would skip the operation's own output
};
FailCall failCall(const std::string& operation, int nth, int32_t result);

struct ReaderState {
    std::string version;
    std::vector<uint16_t> beeps; // durations in 10 ms units, oldest first
    std::string displayText;
    uint8_t displayMode = 0; // 1 time, 0 date
    uint8_t controlMode = 0; // 0 host, 1 reader
    uint8_t brightness = 0;
    std::string clock; // last valid 14-digit text, empty until set
    std::vector<uint8_t> eeprom;
    uint8_t rfMode = 0x41;
    bool rfOn = true;
    uint8_t address = 1;
    int32_t baud = 115200;                  // the rate it runs at
    int32_t nextBaud = 115200;              // the rate from the next power-on
    uint8_t cpuSeat = 0x0C;                 // the seat vq_setcpu chose: 0x0C contact, 0x0D-0x0F SAM 1-3
    std::array<CpuSeatState, 4> cpuSeats{}; // 0x0C-0x0F
    BlockExchange lastBlockExchange;
};
ReaderState readerState();
// Puts a card with this answer to reset, fresh files and no power in a
// contact seat (0x0C) or SAM slot (0x0D-0x0F); an empty answer empties the
// seat, which then answers status 1. A fresh reader has a T=0 CPU card in the
// contact seat (3B 66 00 00 "TAPLAB") and a T=1 SAM in each slot
// (3B D6 18 00 81 31 FE 45 "SAM1".."SAM3" "26", and its check byte).
// False for another seat or an answer longer than 255 bytes.
bool setSeatCard(uint8_t seat, std::vector<uint8_t> answerToReset);
// Key memory: set 0-2, keyB false/true, sector 0-63.
std::optional<Key> readerKey(int set, bool keyB, int sector);

// What was skipped of VQRF32_EMU_CARDS when the field was last taken from it
// (at first use and at every reset()): one line per entry, empty when all
// was used. The library never writes to standard error itself.
std::string fieldConfigErrors();

// The call log: off until turned on, so that programs that only link the
// library keep no record of their calls. Turning it off empties it.
void setCallLogging(bool on);

struct CallRecord {
    std::string operation;
    // As the operation read them: numbers in decimal, texts quoted (as far as
    // the operation reads them; keys as one '*' a character), bytes written
    // by the caller in hexadecimal (keys as 12 '*'), output buffers as "out",
    // inputs the operation does not read as "in", null pointers as "null".
    std::vector<std::string> args;
    int32_t result = 0;
};
// The most recent calls of library operations (at most kCallLogLimit), oldest
// first, while logging is on.
inline constexpr size_t kCallLogLimit = 4096;
std::vector<CallRecord> callLog();
void clearCallLog();

// Back to a fresh start: the default reader, the field from VQRF32_EMU_CARDS
// (or the default card), every handle closed, no pending failures, empty log.
// Whether calls are logged stays as setCallLogging left it.
void reset();

} // namespace vqemu
