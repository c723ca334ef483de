// The first card of the emulated field as a card in a PC/SC contactless
// reader: what such a reader's firmware answers to the card-access commands
// of class FF (GET DATA, LOAD KEYS, GENERAL AUTHENTICATE, READ BINARY,
// UPDATE BINARY and the value-block commands) from the card models the
// emulated reader uses. ISO/IEC 14443-4 cards take every other APDU.
#pragma once

#include "../emulator/field.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vqemu {

class VpcdCard {
public:
    explicit VpcdCard(Field& field) : field_(field) {}

    // Powered on or reset: the reader finds the card and selects (and, for
    // a CPU card, activates) it. False when the field holds no Type A card.
    bool reset();
    void powerOff();
    // The answer to reset a PC/SC reader builds for the card.
    std::vector<uint8_t> atr();
    // One command APDU and its answer, status word last.
    std::vector<uint8_t> apdu(std::span<const uint8_t> command);

private:
    std::vector<uint8_t> cardAccess(std::span<const uint8_t> command, Card& card);
    // A refused command: the card falls back to idle until the reader finds it again.
    std::vector<uint8_t> refuse();

    Field& field_;
    std::array<Key, 2> keySlots_{};
};

// The historical bytes of an ISO/IEC 14443-4 card's ATS (after TL, T0 and
// the interface bytes T0 announces).
std::vector<uint8_t> historicalBytesOfAts(std::span<const uint8_t> ats);

} // namespace vqemu
