// The emulated ISO/IEC 14443 Type B CPU card. The program's table of card
// families (common/card_family.h) has no Type B family, so this card is no
// CardKind of its own: it is placed with placeTypeBCard, named `typeb` in
// VQRF32_EMU_CARDS, and cardKind() gives nothing for it.
//
// It answers REQB/WUPB (vq_request_b) in the reader's Type B mode with a
// 13-byte extended ATQB, is activated by ATTRIB with its identifier (PUPI),
// and then answers APDUs in ISO/IEC 14443-4 blocks of at most 64 bytes.
#pragma once

#include "card.h"
#include "iso14443_4.h"

namespace vqemu {

class TypeBCard : public Card {
public:
    explicit TypeBCard(const Pupi& pupi);

    bool typeB() const override { return true; }
    ProtocolCard* protocol() override { return &protocol_; }
    void dropAuthentication() override { protocol_.end(); }

    const std::vector<uint8_t>& identifier() const { return uid_; }
    // Whether it answers a request for this application family (00: every family).
    bool answersFamily(uint8_t afi) const;
    // 50, PUPI, application data (AFI, CRC_B of its application's name, one
    // application), protocol info (bit rates, frame size and type, FWI and
    // CID support, SFGI).
    std::vector<uint8_t> answerToRequest() const;

private:
    ProtocolCard protocol_;
};

std::unique_ptr<Card> makeTypeBCard(const Pupi& pupi);

} // namespace vqemu
