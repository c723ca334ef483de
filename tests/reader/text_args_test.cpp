// Text arguments are read no further than their operation reads them, by the
// operation and by the call log alike: a buffer that holds exactly those
// characters, with no terminator after them, is never read past (ASan).
#include "emulator_fixture.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

struct TextCase {
    const char* name;
    const char* chars; // put in a heap buffer of exactly this many bytes, no terminator
    std::function<int16_t(int32_t h, const char* text)> call;
    int16_t status;
    std::string logged; // the text argument as the log shows it
};

uint8_t digitsOut[64];

} // namespace

class ExactBuffers : public EmulatorTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ExactBuffers, AreNotReadPastTheirEnd) {
    const TextCase& c = GetParam();
    const size_t n = std::strlen(c.chars);
    auto buffer = std::make_unique<char[]>(n);
    std::memcpy(buffer.get(), c.chars, n);
    EXPECT_EQ(c.call(h, buffer.get()), c.status);
    auto log = vqemu::callLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(std::find(log[0].args.begin(), log[0].args.end(), c.logged), log[0].args.end()) << c.logged;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactBuffers,
    ::testing::Values(
        // Read for a count: no terminator needed.
        TextCase{"EepromDigits", "0011",
                 [](int32_t h, const char* s) { return vq_swr_eepromhex(h, 0, 2, s); }, VQ_OK, "\"0011\""},
        TextCase{"HexDigits", "0A1b", [](int32_t, const char* s) { return a_hex(s, digitsOut, 4); }, VQ_OK,
                 "\"0A1b\""},
        TextCase{"HexDigitsOddCount", "0A", [](int32_t, const char* s) { return a_hex(s, digitsOut, 3); },
                 VQ_OK, "\"0A\""},
        // Fixed or bounded texts must end with a terminator: one character more is refused.
        TextCase{"DisplayText", "0123456789ABCDEFG",
                 [](int32_t h, const char* s) { return vq_disp_str(h, s); }, VQ_ERR_ARG,
                 "\"0123456789ABCDEFG\""},
        TextCase{"Clock", "260612121430590", [](int32_t h, const char* s) { return vq_settimehex(h, s); },
                 VQ_ERR_ARG, "\"260612121430590\""},
        TextCase{"Block", "00112233445566778899AABBCCDDEEFF0",
                 [](int32_t h, const char* s) { return vq_write_hex(h, 1, s); }, VQ_ERR_ARG,
                 "\"00112233445566778899AABBCCDDEEFF0\""},
        TextCase{"Key", "5E2D9C417A0B0", [](int32_t h, const char* s) { return vq_load_key_hex(h, 0, 0, s); },
                 VQ_ERR_ARG, "\"*************\""},
        TextCase{"KeyToAuthenticate", "5E2D9C417A0B0",
                 [](int32_t h, const char* s) { return vq_authentication_passaddr_hex(h, 0, 4, s); },
                 VQ_ERR_ARG, "\"*************\""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EmulatorTest, KeysNeverReachTheLogInClear) {
    const uint8_t key[6] = {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B};
    vq_load_key_hex(h, 0, 1, "5E2D9C417A0B");
    vq_authentication_passaddr(h, 0, 4, key);
    vq_authentication_passaddr_hex(h, 0, 4, "5e2d9c417a0b");
    for (auto& call : vqemu::callLog())
        for (auto& arg : call.args) {
            EXPECT_EQ(arg.find("5E2D"), std::string::npos) << call.operation;
            EXPECT_EQ(arg.find("5e2d"), std::string::npos) << call.operation;
        }
}
