#include "type_b_card.h"

#include "field.h"
#include "pro_card.h"
#include "vqrf32.h"

#include <algorithm>

namespace vqemu {

namespace {

constexpr uint8_t kFamily = 0x00;     // no application family of its own
constexpr uint8_t kFrameSizeCode = 5; // 64 bytes
constexpr uint8_t kProtocolInfo[] = {
    0x00,                       // 106 kbit/s both ways only
    kFrameSizeCode << 4 | 0x01, // frame size; ISO/IEC 14443-4 compliant
    0x81,                       // FWI 8, ADC 0, CID supported
    0x00,                       // SFGI 0 (the extended ATQB's fourth byte)
};

// CRC_B of ISO/IEC 14443-3: reflected CRC-16/CCITT, initial value FFFF, complemented.
uint16_t crcB(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = crc & 1 ? static_cast<uint16_t>(crc >> 1 ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>(~crc);
}

} // namespace

// The program's table has no Type B family: the card borrows the CPU card
// family's kind, which nothing asks of it (it never answers a Type A request).
TypeBCard::TypeBCard(const Pupi& pupi)
    : Card(CardKind::MifarePro, {pupi.begin(), pupi.end()}),
      protocol_("TAPLAB TYPE B", seedOf(uid_), frameSizeOfCode(kFrameSizeCode)) {}

bool TypeBCard::answersFamily(uint8_t afi) const {
    if (afi == 0 || afi == kFamily) return true;
    return (afi & 0x0F) == 0 && (afi & 0xF0) == (kFamily & 0xF0) && kFamily != 0;
}

std::vector<uint8_t> TypeBCard::answerToRequest() const {
    const uint16_t crc = crcB(kApplicationName);
    return {0x50,
            uid_[0],
            uid_[1],
            uid_[2],
            uid_[3],
            kFamily,
            static_cast<uint8_t>(crc),
            static_cast<uint8_t>(crc >> 8),
            0x01,
            kProtocolInfo[0],
            kProtocolInfo[1],
            kProtocolInfo[2],
            kProtocolInfo[3]};
}

std::unique_ptr<Card> makeTypeBCard(const Pupi& pupi) {
    return std::make_unique<TypeBCard>(pupi);
}

// ---- The field's Type B selection (ISO/IEC 14443-3) ----

Status Field::requestB(uint8_t afi, uint8_t mode, std::vector<uint8_t>& answer) {
    if (mode > 1) return VQ_ERR_ARG;
    TypeBCard* first = nullptr;
    for (auto& [id, card] : cards_) {
        if (!card->typeB()) continue;
        auto* b = static_cast<TypeBCard*>(card.get());
        // An active card ignores requests; a halted one wakes to WUPB only.
        if (b->state == CardState::Active || (b->state == CardState::Halted && mode == 0)) continue;
        if (!b->answersFamily(afi)) continue;
        b->state = CardState::Ready;
        if (!first) first = b;
    }
    if (!first) return VQ_NO_CARD;
    answer = first->answerToRequest();
    return VQ_OK;
}

Status Field::attrib(std::span<const uint8_t> pupi, uint8_t) {
    for (auto& [id, card] : cards_) {
        if (!card->typeB() || card->state != CardState::Ready) continue;
        const auto& mine = static_cast<TypeBCard*>(card.get())->identifier();
        if (!std::equal(pupi.begin(), pupi.end(), mine.begin(), mine.end())) continue;
        if (selected_ && *selected_ != id) deselect();
        card->state = CardState::Active;
        selected_ = id;
        selectedLeft_ = false;
        card->protocol()->activate();
        return VQ_OK;
    }
    return VQ_NO_CARD; // no ready card with that identifier answers
}

} // namespace vqemu
