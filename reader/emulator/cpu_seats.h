// The emulated reader's contact seat (0x0C) and SAM slots (0x0D-0x0F): which
// one the next calls reach, the protocol and time parameters of each, and the
// card each holds, powered by a reset and unpowered by a power-down.
#pragma once

#include "iso7816_card.h"
#include "vqemu/control.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace vqemu {

using Status = int16_t;

class CpuSeats {
public:
    CpuSeats() { factoryReset(); }

    // A T=0 card in the contact seat, a T=1 SAM in each slot, all unpowered;
    // parameters protocol 0, time 92; the contact seat chosen.
    void factoryReset();
    // The reader was switched off: every card loses power.
    void powerOff();
    // A card with this answer to reset and fresh files; empty: no card.
    bool setCard(uint8_t seat, std::vector<uint8_t> answerToReset);

    Status choose(uint8_t seat);
    uint8_t chosen() const { return chosen_; }
    Status setParameters(uint8_t seat, uint8_t protocol, uint8_t time);

    // The chosen seat's card: reset (powers it, answers its ATR), one APDU,
    // power-down. Status 1 for an empty seat; an APDU to a card that is not
    // powered gives 6.
    Status reset(std::vector<uint8_t>& answerToReset);
    Status apdu(std::span<const uint8_t> command, std::vector<uint8_t>& answer);
    Status powerDown();

    std::array<CpuSeatState, 4> state() const;

private:
    struct SeatCard {
        std::vector<uint8_t> answerToReset;
        Iso7816Card application;
        bool powered = false;
    };
    struct Seat {
        std::unique_ptr<SeatCard> card;
        uint8_t protocol = 0;
        uint8_t time = 0;
    };
    Seat& seat(uint8_t code) { return seats_[static_cast<size_t>(code - 0x0C)]; }

    std::array<Seat, 4> seats_;
    uint8_t chosen_ = 0x0C;
};

// The answer to reset of the card a fresh reader has in the seat: a T=0 card
// in the contact seat, a T=1 SAM (with its check byte) in each slot.
std::vector<uint8_t> usualAnswerToReset(uint8_t seat);

} // namespace vqemu
