#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(CommandFileFuzzTarget, SurvivesFilesOfAnyLengthAndContent) {
    std::mt19937 rng(20261212);
    for (int i = 0; i < 3000; ++i) {
        // Whole records most of the time, so that parsed scripts are checked too.
        const std::size_t records = rng() % 53;
        const std::size_t length = i % 3 == 0 ? rng() % 2400 : records * 44;
        std::vector<uint8_t> input(length);
        for (auto& b : input)
            b = static_cast<uint8_t>(i % 2 ? rng() % 12 : rng());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
