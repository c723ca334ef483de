// A fuzz target driven by pseudo-random inputs, so that every test run covers
// it: random bytes, and mutations of a seed input that gets somewhere.
#include "vqproto/frame.h"

#include <gtest/gtest.h>

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// A well-formed input for the target this program is built with.
std::vector<uint8_t> seed() {
#ifdef CARD_FUZZ
    // m1 card, key A of sector 1; init a value block, increment it, write the trailer.
    return {0, 1, 3, 4, 0, 0, 0,    0,    4,    4,    9, 0, 0, 0, 1, 7,
            0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69, 0, 0, 0, 0, 0, 0};
#else
    std::vector<uint8_t> frame;
    vq::encode(vq::Request{0xFF, vq::Op::Write, std::vector<uint8_t>(17, 0x42)}, frame);
    return frame;
#endif
}

} // namespace

TEST(FuzzTarget, SurvivesRandomInputAndMutatedSeeds) {
    std::mt19937 rng(20261212);
    const std::vector<uint8_t> valid = seed();
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> input;
        if (i % 2) {
            input.resize(rng() % 160);
            for (auto& b : input)
                b = static_cast<uint8_t>(rng());
        } else {
            input = valid;
            for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
                input[rng() % input.size()] = static_cast<uint8_t>(rng());
        }
        // The first byte picks the operation or the card: walk through all of them.
        if (!input.empty() && i % 4 == 0) input[0] = static_cast<uint8_t>(i / 4 % 0x40);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
