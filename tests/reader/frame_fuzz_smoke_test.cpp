#include "src/frame.h"

#include <gtest/gtest.h>

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FrameFuzzTarget, SurvivesRandomInputAndMutatedFrames) {
    std::mt19937 rng(20261212);
    std::vector<uint8_t> valid;
    ASSERT_TRUE(vq::encode(vq::Request{0xFF, vq::Op::Write, std::vector<uint8_t>(17, 0x42)}, valid));
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> input;
        if (i % 2) {
            input.resize(rng() % 64);
            for (auto& b : input) b = static_cast<uint8_t>(rng());
        } else {
            input = valid;
            for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
                input[rng() % input.size()] = static_cast<uint8_t>(rng());
        }
        // The first byte picks the operation: walk through all of them.
        if (!input.empty() && i % 4 == 0) input[0] = static_cast<uint8_t>(i / 4 % 0x40);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
