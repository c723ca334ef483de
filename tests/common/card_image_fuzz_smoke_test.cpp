// The card image fuzz target, driven by pseudo-random inputs so that every
// test run covers it: random bytes, and mutations of good files of each format.
#include "common/image_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(CardImageFuzzTarget, SurvivesFilesOfAnyLengthAndContent) {
    common::CardImage image = common::blankImage(common::CardType::MifareOne);
    image.blocks[1].fill(0xA5);
    image.keys[2].a = {true, {1, 2, 3, 4, 5, 6}};
    image.unread[60] = 1;
    std::vector<std::string> seeds;
    for (auto format : {common::ImageFormat::Raw, common::ImageFormat::Eml, common::ImageFormat::Json})
        seeds.push_back(static_cast<char>(format) + common::formatImage(format, image));

    std::mt19937 rng(20261212);
    static constexpr char kJsonish[] = "{}[]\",:0aFn- \n\\";
    for (int i = 0; i < 6000; ++i) {
        std::string input;
        if (i % 3 == 0) {
            input.resize(rng() % 300);
            for (auto& c : input)
                c = static_cast<char>(rng());
        } else {
            input = seeds[static_cast<std::size_t>(i) % seeds.size()];
            for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
                input[1 + rng() % (input.size() - 1)] =
                    i % 2 ? kJsonish[rng() % (sizeof kJsonish - 1)] : static_cast<char>(rng());
            input[0] = static_cast<char>(input[0] + 3 * static_cast<int>(rng() % 5)); // any expected type
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}
