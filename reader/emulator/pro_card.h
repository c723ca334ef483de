// The contactless CPU cards of Type A: MIFARE Pro and MIFARE DES. Selected as
// every Type A card is (the DES card through two cascade levels), then
// activated with RATS, after which they answer APDUs in ISO/IEC 14443-4 blocks.
//
//   kind  ATS                                 frame size (FSC)
//   pro   0B 78 33 80 02 54 41 50 50 52 4F    256 bytes
//   des   0B 75 33 80 02 54 41 50 44 45 53    64 bytes
#pragma once

#include "card.h"
#include "iso14443_4.h"

namespace vqemu {

class ProCard : public Card {
public:
    ProCard(CardKind kind, std::vector<uint8_t> uid);
    static bool isPro(CardKind kind) { return kind == CardKind::MifarePro || kind == CardKind::MifareDes; }

    ProtocolCard* protocol() override { return &protocol_; }
    // Whatever ends a MIFARE card's authentication (halt, a new request,
    // losing power) ends the card's ISO/IEC 14443-4 session too.
    void dropAuthentication() override { protocol_.end(); }

private:
    ProtocolCard protocol_;
};

// Where a card's challenges start: its identifier folded into 32 bits.
uint32_t seedOf(std::span<const uint8_t> identifier);

} // namespace vqemu
