#include "iso14443_4.h"

#include "vqrf32.h"

#include <algorithm>
#include <array>

namespace vqemu {

size_t frameSizeOfCode(uint8_t code) {
    static constexpr std::array<size_t, 9> sizes = {16, 24, 32, 40, 48, 64, 96, 128, 256};
    return sizes[std::min<size_t>(code, sizes.size() - 1)]; // codes above 8 are taken as 256
}

ProtocolCard::ProtocolCard(std::string_view label, uint32_t seed, size_t frameSize,
                           std::vector<uint8_t> answerToSelect)
    : application_(label, seed), frameSize_(frameSize), answerToSelect_(std::move(answerToSelect)) {}

void ProtocolCard::activate() {
    active_ = true;
    application_.reset();
}

namespace {

// The frames a message of `size` bytes takes with `room` bytes of information
// field a frame (an empty message still takes one frame).
int framesFor(size_t size, size_t room) {
    return static_cast<int>(size == 0 ? 1 : (size + room - 1) / room);
}

} // namespace

Status ProtocolCard::exchange(std::span<const uint8_t> command, size_t commandFrame, size_t answerFrame,
                              bool chain, std::vector<uint8_t>& answer, BlockExchange& counts) {
    counts = {};
    const size_t sendFrame = std::min(commandFrame, frameSize_);
    if (sendFrame <= kBlockOverhead || answerFrame <= kBlockOverhead) return VQ_ERR_ARG;
    const size_t sendRoom = sendFrame - kBlockOverhead;
    if (!chain && command.size() > sendRoom) return VQ_ERR_ARG;

    // The reader's I-blocks, each but the last with the chaining bit and
    // acknowledged by the card; then the card's, acknowledged by the reader.
    counts.commandBlocks = framesFor(command.size(), sendRoom);
    counts.largestFrame = static_cast<int>(std::min(command.size(), sendRoom) + kBlockOverhead);
    answer = application_.process(command);
    const size_t answerRoom = answerFrame - kBlockOverhead;
    counts.answerBlocks = framesFor(answer.size(), answerRoom);
    counts.largestFrame =
        std::max(counts.largestFrame, static_cast<int>(std::min(answer.size(), answerRoom) + kBlockOverhead));
    return VQ_OK;
}

} // namespace vqemu
