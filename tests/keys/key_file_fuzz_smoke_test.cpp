#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(KeyFileFuzzTarget, SurvivesFilesOfAnyLengthAndContent) {
    std::mt19937 rng(20261212);
    for (int i = 0; i < 5000; ++i) {
        // Lengths around the entry boundaries, and now and then a long file.
        const std::size_t length = i % 100 == 0 ? 100000 : rng() % 800;
        std::vector<uint8_t> input(1 + length);
        for (auto& b : input)
            b = static_cast<uint8_t>(i % 3 == 0 ? '0' + rng() % 10 : rng());
        input[0] = static_cast<uint8_t>(i);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
