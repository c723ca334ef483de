#include "pro_card.h"

namespace vqemu {

namespace {

// TL, T0 (TA, TB, TC follow; FSCI in the low nibble), TA: 212 and 424 kbit/s
// both ways, TB: FWI 8 and SFGI 0, TC: CID supported; then historical bytes.
std::vector<uint8_t> answerToSelectOf(CardKind kind) {
    if (kind == CardKind::MifareDes) return {0x0B, 0x75, 0x33, 0x80, 0x02, 'T', 'A', 'P', 'D', 'E', 'S'};
    return {0x0B, 0x78, 0x33, 0x80, 0x02, 'T', 'A', 'P', 'P', 'R', 'O'};
}

} // namespace

uint32_t seedOf(std::span<const uint8_t> identifier) {
    uint32_t seed = 0x811C9DC5u; // FNV-1a
    for (uint8_t b : identifier)
        seed = (seed ^ b) * 0x01000193u;
    return seed;
}

ProCard::ProCard(CardKind kind, std::vector<uint8_t> uid)
    : Card(kind, std::move(uid)),
      protocol_(kind == CardKind::MifareDes ? "TAPLAB DES" : "TAPLAB PRO", seedOf(uid_),
                frameSizeOfCode(answerToSelectOf(kind)[1] & 0x0F), answerToSelectOf(kind)) {}

} // namespace vqemu
