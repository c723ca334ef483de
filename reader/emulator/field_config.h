// The field the emulated reader starts with, from VQRF32_EMU_CARDS.
#pragma once

#include "card.h"

#include <string>
#include <string_view>

namespace vqemu {

// Comma-separated entries, each a card kind, optionally followed by ":" and a
// serial number in hexadecimal or by ":@" and the path of a card image: for
// the cards of sectors, any of the formats of common/card_image.h (raw when the
// extension is none of theirs); for Ultralight, SHC1102 and FM11RF005 cards,
// 64 raw bytes:
//   m1,s70:0A1B2C3D,fm11rf32:@/tmp/card.bin,ultralight
// `typeb` is a Type B card, optionally with its identifier (PUPI) as eight
// hexadecimal digits in the card's byte order (typeb:11223344). The seats
// are named `contact`, `sam1`, `sam2`, `sam3`: alone they hold their usual
// card, with ":empty" nothing, with ":" and hexadecimal digits a card with
// that answer to reset. An empty value gives an empty field. Entries that
// cannot be used are reported in errors and skipped.
struct ReaderConfig {
    std::vector<std::unique_ptr<Card>> cards;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> seats; // answer to reset, empty: no card
};
ReaderConfig parseReaderConfig(std::string_view config, std::string& errors);
// The cards of a configuration, without its seats.
std::vector<std::unique_ptr<Card>> parseFieldConfig(std::string_view config, std::string& errors);

// The field for a fresh start: VQRF32_EMU_CARDS when set (entries that cannot
// be used are described in errors), one default MIFARE One card otherwise.
std::vector<std::unique_ptr<Card>> cardsFromEnvironment(std::string& errors);

std::optional<CardKind> cardKindFromName(std::string_view name);

} // namespace vqemu
