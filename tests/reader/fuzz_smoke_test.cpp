// A fuzz target driven by pseudo-random inputs, so that every test run covers
// it: random bytes, and mutations of a seed input that gets somewhere.
#include "links/network/telnet.h"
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
#elif defined(EXCHANGE_FUZZ)
    // Sequence number 9, block 7, the own answer last; before it the late
    // answer to number 8 and a start byte announcing a long frame.
    std::vector<uint8_t> input{9, 5, 7, 1, 0x59, 0x00, 0x00, 0x04};
    std::vector<uint8_t> late;
    vq::encode(vq::Response{0xFF, vq::Op::Read, 0, std::vector<uint8_t>(16, 0x11), 8}, late);
    input.insert(input.end(), late.begin(), late.end());
    return input;
#elif defined(TELNET_FUZZ)
    // Data with a doubled IAC, an option offered, a COM-PORT answer, a NOP.
    namespace telnet = vq::telnet;
    std::vector<uint8_t> input{0x5A, telnet::kIac, telnet::kIac, 0x01};
    telnet::appendCommand(input, telnet::kWill, telnet::kComPort);
    telnet::appendComPort32(input, telnet::kSetBaudRate + telnet::kServerAnswer, 115200);
    input.insert(input.end(), {telnet::kIac, 241, 0x42});
    return input;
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
