// A card in the emulated reader's field: identity and ISO 14443-3 state.
// Memory cards override the memory operations; the rest answer "not supported".
#pragma once

#include "vqemu/control.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace vqemu {

using Status = int16_t;

enum class CardState { Idle, Ready, Active, Halted };

class ProtocolCard;

class Card {
public:
    Card(CardKind kind, std::vector<uint8_t> uid);
    virtual ~Card() = default;
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    CardKind kind() const { return kind_; }
    uint16_t tagType() const;
    uint8_t sak() const;
    // Serial number at cascade level 1 or 2, low byte first as the card sends it.
    uint32_t serial(int level) const;
    bool cascaded() const { return uid_.size() == 7; }
    // The serial number's bytes as the card sends them: 4, or 7 for a cascaded card.
    const std::vector<uint8_t>& uid() const { return uid_; }
    static bool hasSevenByteSerial(CardKind kind) { return common::cardFamily(kind).sevenByteSerial; }
    bool answersTypeARequest() const { return kind_ != CardKind::Shc1102 && !typeB(); }
    // A Type B card answers REQB and ATTRIB only (type_b_card.h).
    virtual bool typeB() const { return false; }
    // The ISO/IEC 14443-4 side of a contactless CPU card; null for memory cards.
    virtual ProtocolCard* protocol() { return nullptr; }
    // Memory cards that take their commands right after answering a request,
    // with no anticollision or selection.
    bool answersWithoutSelection() const {
        return kind_ == CardKind::Shc1102 || kind_ == CardKind::Fm11rf005;
    }

    std::optional<uint16_t> tagTypeOverride; // set by tests: a family we do not model
    // Faults of block writes (vqemu/control.h): a write torn, after so many
    // more, and blocks whose writes store nothing.
    struct Tear {
        TornBlock leaves;
        int writesBefore;
    };
    std::optional<Tear> tear;
    std::set<int> stuckBlocks;
    bool tornAway = false; // a torn write took it out of the field: it goes after this frame

    CardState state = CardState::Idle;
    int level = 1; // cascade level reached while Ready
    // Woken from halt by a request for all cards: the card stays halted at
    // heart and falls back to halt, not idle, on an error or a request for idle cards.
    bool wokenFromHalt = false;

    // Power lost (RF reset, leaving and entering the field).
    void powerReset() {
        state = CardState::Idle;
        level = 1;
        wokenFromHalt = false;
        dropAuthentication();
    }
    // An error, or a frame it does not know: back to idle (to halt, if a
    // request for all cards woke it from there), its authentication lost.
    void fallBack() {
        state = wokenFromHalt ? CardState::Halted : CardState::Idle;
        level = 1;
        wokenFromHalt = false;
        dropAuthentication();
    }
    virtual void dropAuthentication() {}

    virtual int blockCount() const { return 0; }
    virtual Block* block(int) { return nullptr; }
    // Memory as stored, for the control API, 16 bytes a block; cards of
    // smaller blocks override both.
    virtual std::optional<Block> storedBlock(int b) {
        Block* p = block(b);
        return p ? std::optional(*p) : std::nullopt;
    }
    virtual bool storeBlock(int b, const Block& data) {
        Block* p = block(b);
        if (p) *p = data;
        return p != nullptr;
    }
    virtual Status authenticate(int sector, bool keyB, const Key& key);
    virtual int sectorOfBlock(int) const { return -1; }
    virtual Status read(int block, Block& out);
    virtual Status write(int block, const Block& data);
    virtual Status readValue(int block, int32_t& value);
    virtual Status initValue(int block, int32_t value);
    // Increment or decrement followed by transfer into the same block.
    virtual Status addValue(int block, int32_t amount, bool increment);

protected:
    CardKind kind_;
    std::vector<uint8_t> uid_;
};

// A card of the kind; serial 0 gives kDefaultSerial.
std::unique_ptr<Card> makeCard(CardKind kind, uint32_t serial);
// The size of the kind's raw image; 0 for a kind loaded from none.
size_t imageSize(CardKind kind);
// A memory card loaded from an image; null when the kind has no memory model
// or the image size does not match it.
std::unique_ptr<Card> makeCard(CardKind kind, std::span<const uint8_t> image);

} // namespace vqemu
