// The ISO/IEC 14443-4 side of the emulated contactless CPU cards, and the
// block protocol that carries commands and answers between the reader and
// them: I-blocks of PCB, information field and CRC, chained where one frame
// does not hold everything.
#pragma once

#include "iso7816_card.h"
#include "vqemu/control.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vqemu {

using Status = int16_t;

// PCB and the two CRC bytes around the information field of every frame.
inline constexpr size_t kBlockOverhead = 3;
// The largest frame the reader takes from a card unless an exchange asks for
// another: announced in RATS (FSDI 5) and in ATTRIB.
inline constexpr size_t kReaderFrameSize = 64;
// The frame size codes FSCI/FSDI 0-8 of ISO/IEC 14443-4.
size_t frameSizeOfCode(uint8_t code);

// A card's protocol state and its application behind it.
class ProtocolCard {
public:
    // frameSize: the largest frame the card takes (FSC); answerToSelect: its
    // ATS, empty for a Type B card (which tells its frame size in ATQB).
    ProtocolCard(std::string_view label, uint32_t seed, size_t frameSize,
                 std::vector<uint8_t> answerToSelect = {});

    size_t frameSize() const { return frameSize_; }
    const std::vector<uint8_t>& answerToSelect() const { return answerToSelect_; }
    bool active() const { return active_; }
    // Activated by RATS or ATTRIB: the application starts over (MF current).
    void activate();
    // Deselected, halted, out of power, or requested again: until the next
    // activation the card takes no block.
    void end() { active_ = false; }

    // One command to the active card and its answer back. The command goes
    // in frames of at most commandFrame bytes (never more than the card's
    // own frame size), chained when `chain` is set and otherwise in one frame
    // or not at all (status 5, nothing reaches the card); the card chains
    // its answer in frames of at most answerFrame bytes. `counts` tells the
    // I-blocks each way and the largest frame.
    Status exchange(std::span<const uint8_t> command, size_t commandFrame, size_t answerFrame, bool chain,
                    std::vector<uint8_t>& answer, BlockExchange& counts);

private:
    Iso7816Card application_;
    size_t frameSize_;
    std::vector<uint8_t> answerToSelect_;
    bool active_ = false;
};

} // namespace vqemu
