// A reader that answers our requests (operation and payload, as a reader
// receives them once decoded) through a standard PC/SC contactless reader:
// the card-access commands of class FF for memory cards, APDUs straight
// through for ISO/IEC 14443-4 cards and for contact cards in other readers.
//
// The PC/SC reader does request, anticollision and selection by itself when
// it finds a card; this side keeps what our protocol expects around that —
// which card was requested and selected, the authenticated sector, the halt
// state, a card that refused and must be requested again — and the reader's
// key memory, which PC/SC readers do not keep across commands.
#pragma once

#include "card_channel.h"
#include "vqproto/frame.h"
#include "vqproto/key_memory.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vq {

// The family of the card in the reader, from its answer to reset and serial.
struct PcscCard {
    enum class Kind { Unknown, Classic1K, Classic4K, Ultralight, Iso14443_4 };
    Kind kind = Kind::Unknown;
    std::vector<uint8_t> uid;
    uint16_t tagType = 0;
    uint8_t sak = 0;
    int sectors = 0; // MIFARE Classic only
};

// Reads the card's kind from a PC/SC answer to reset: the standard bytes of
// a storage card (RID A0 00 00 03 06, standard, card name), or the form of
// an ISO/IEC 14443-4 card.
PcscCard::Kind cardKindOfAtr(std::span<const uint8_t> atr);

// The key memory of a PC/SC reader by name, shared by every handle on it in
// this process, as a reader's own memory would be.
std::shared_ptr<KeyMemory> keyMemoryOf(const std::string& readerName);

class PcscReader {
public:
    // channel: the contactless reader. seats: the reader behind contact seat
    // or SAM slot 0-3, null when there is none.
    using SeatSource = std::function<std::unique_ptr<CardChannel>(int index)>;
    PcscReader(std::unique_ptr<CardChannel> channel, SeatSource seats);

    // One request, its status and (on 0) the answer's payload.
    int16_t handle(Op op, std::span<const uint8_t> payload, std::vector<uint8_t>& answer);
    // After an exchange was given up: whatever the card was doing, start over.
    void forget();

    // While recording, every APDU sent and every answer is kept, with its time.
    struct Apdu {
        std::chrono::system_clock::time_point when;
        bool command;
        std::vector<uint8_t> bytes;
    };
    void setRecording(bool on) { recording_ = on; }
    std::vector<Apdu> takeApdus() { return std::exchange(apdus_, {}); }

private:
    int16_t cardOp(Op op, PayloadReader& in, PayloadWriter& out);
    int16_t smartCardOp(Op op, PayloadReader& in, PayloadWriter& out);
    int16_t request(uint8_t mode, PayloadWriter& out);
    int16_t anticoll(int level, uint32_t& serial);
    int16_t select(int level, uint32_t serial, uint8_t& size);
    int16_t authenticate(int sector, int block, bool keyB, const SectorKey& key);
    int16_t memoryOp(Op op, PayloadReader& in, PayloadWriter& out);
    // Sends an APDU; on success the answer without its status word is in
    // data and the word is returned. A card gone gives 1, a failed or short
    // exchange 8 (as negative values: -1, -8).
    int transmit(std::vector<uint8_t> apdu, std::vector<uint8_t>& data);
    // Every APDU to a card goes through here, to be recorded.
    CardIo send(CardChannel& channel, std::span<const uint8_t> apdu, std::vector<uint8_t>& answer);
    // The card answered with a refusal: it has to be requested again.
    int16_t refused(int16_t status);
    // Our status for a status word (or a negative status from transmit):
    // `refusal` is what the operation gives when the card refuses.
    int16_t statusOf(int sw, int16_t refusal);
    void dropSelection();
    uint32_t serialAt(int level) const;

    std::unique_ptr<CardChannel> channel_;
    SeatSource seats_;
    std::shared_ptr<KeyMemory> keys_;

    PcscCard card_;
    bool requested_ = false; // a card answered the last request
    int level_ = 1;          // cascade level reached
    bool selected_ = false;
    int authSector_ = -1;
    bool activated_ = false; // ISO/IEC 14443-4 card after RATS
    bool halted_ = false;    // answers a request for all cards only
    bool needsReset_ = false;
    bool fieldOff_ = false;

    struct Seat {
        std::unique_ptr<CardChannel> channel;
        bool powered = false;
    };
    uint8_t seat_ = 0x0C;
    std::array<Seat, 4> seatCards_;

    bool recording_ = false;
    std::vector<Apdu> apdus_;
};

} // namespace vq
