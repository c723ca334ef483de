// The emulated reader's C controls (vqrf32_emu.h), as a program that loads
// the library through its C ABI uses them.
#include "vqrf32.h"
#include "vqrf32_emu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kKey[] = "5E2D9C417A0B";

std::vector<int32_t> ids() {
    std::vector<int32_t> out(static_cast<size_t>(vqemu_cards(nullptr, 0)));
    EXPECT_EQ(vqemu_cards(out.data(), static_cast<int32_t>(out.size())), static_cast<int32_t>(out.size()));
    return out;
}

std::string kindOf(int32_t id) {
    char kind[VQEMU_KIND_SIZE];
    return vqemu_card_kind(id, kind, sizeof kind) == 0 ? kind : "?";
}

std::string readerState() {
    const int32_t n = vqemu_reader_state(nullptr, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    EXPECT_EQ(vqemu_reader_state(text.data(), n + 1), n);
    text.resize(static_cast<size_t>(n));
    return text;
}

class EmulatorC : public ::testing::Test {
protected:
    void SetUp() override { vqemu_reset(); }
    void TearDown() override { vqemu_reset(); }

    int32_t openAndAuth(int32_t sector) {
        const int32_t h = vq_open("USB", 115200, -1);
        EXPECT_GT(h, 0);
        uint32_t serial = 0;
        EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);
        EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, static_cast<uint8_t>(sector * 4), kKey), VQ_OK);
        return h;
    }
};

} // namespace

TEST_F(EmulatorC, AFieldByTextCardsByIdAndTheirMemory) {
    EXPECT_EQ(vqemu_set_field("s70:0A1B2C3D,nosuch,typeb:11223344,ultralight"), 3);
    char errors[64];
    const int32_t n = vqemu_field_errors(errors, sizeof errors);
    EXPECT_STREQ(errors, "unknown card kind 'nosuch'\n");
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(errors)));
    // A short buffer holds the text cut, and still says its whole length.
    char shortText[8];
    EXPECT_EQ(vqemu_field_errors(shortText, sizeof shortText), n);
    EXPECT_STREQ(shortText, "unknown");

    const auto cards = ids();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(kindOf(cards[0]), "s70");
    EXPECT_EQ(kindOf(cards[1]), "typeb");
    EXPECT_EQ(kindOf(cards[2]), "ultralight");
    uint32_t serial = 0;
    EXPECT_EQ(vqemu_card_serial(cards[0], &serial), 0);
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    EXPECT_EQ(vqemu_card_block_count(cards[0]), 256);
    EXPECT_EQ(vqemu_card_block_count(cards[2]), 16);

    // Memory written through the controls is what the reader reads, and back.
    std::array<uint8_t, 16> data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(vqemu_remove_card(cards[1]), 0);
    ASSERT_EQ(vqemu_remove_card(cards[2]), 0);
    EXPECT_EQ(vqemu_set_card_block(cards[0], 4, data.data()), 0);
    const int32_t h = openAndAuth(1);
    std::array<uint8_t, 16> read{};
    EXPECT_EQ(vq_read(h, 4, read.data()), VQ_OK);
    EXPECT_EQ(read, data);
    std::array<uint8_t, 16> zeros{};
    EXPECT_EQ(vq_write(h, 5, zeros.data()), VQ_OK);
    EXPECT_EQ(vqemu_card_block(cards[0], 5, read.data()), 0);
    EXPECT_EQ(read, zeros);
    EXPECT_EQ(vqemu_card_halted(cards[0]), 0);
    EXPECT_EQ(vq_halt(h), VQ_OK);
    EXPECT_EQ(vqemu_card_halted(cards[0]), 1);
    vq_exit(h);
}

TEST_F(EmulatorC, RefusesWhatNamesNothing) {
    const int32_t card = ids().at(0);
    uint8_t block[16] = {};
    char kind[VQEMU_KIND_SIZE];
    uint32_t serial = 0;
    EXPECT_EQ(vqemu_place_card("m2", 0), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_place_card(nullptr, 0), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_place_card_image("m1", block, 16), VQEMU_BAD_ARG); // 1024 bytes or nothing
    EXPECT_EQ(vqemu_set_field(nullptr), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_card_block(card, 64, block), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_card_block(card + 100, 0, block), VQEMU_NO_CARD);
    EXPECT_EQ(vqemu_card_kind(card + 100, kind, sizeof kind), VQEMU_NO_CARD);
    EXPECT_EQ(vqemu_card_serial(card + 100, &serial), VQEMU_NO_CARD);
    EXPECT_EQ(vqemu_set_stuck_block(card, 64, 1), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_set_stuck_block(card + 100, 4, 1), VQEMU_NO_CARD);
    EXPECT_EQ(vqemu_tear_write(card, 2, 0), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_leave_field_after(card, -1), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_remove_card(card + 100), VQEMU_NO_CARD);
    EXPECT_EQ(vqemu_cards(nullptr, 1), VQEMU_BAD_ARG);
    EXPECT_EQ(vqemu_reader_key(3, 0, 0, block), VQEMU_BAD_ARG);

    struct FailCase {
        const char* operation;
        int32_t nth;
        int32_t result;
        int32_t answer;
    };
    for (const FailCase& c :
         {FailCase{"vq_read", 1, VQ_ERR_LINK, 0}, FailCase{"vq_nosuch", 1, 1, VQEMU_FAIL_UNKNOWN_OPERATION},
          FailCase{"vq_read", 0, 1, VQEMU_FAIL_NTH_BELOW_ONE},
          FailCase{"vq_read", 1, 70000, VQEMU_FAIL_RESULT_OUT_OF_RANGE},
          FailCase{"vq_read", 1, 0, VQEMU_FAIL_RESULT_IS_SUCCESS},
          FailCase{"vq_open", 1, 3, VQEMU_FAIL_RESULT_IS_SUCCESS}})
        EXPECT_EQ(vqemu_fail_call(c.operation, c.nth, c.result), c.answer) << c.operation;
}

TEST_F(EmulatorC, FaultsOfTheFieldAndTheReader) {
    const int32_t card = ids().at(0);
    const int32_t h = openAndAuth(1);
    uint8_t data[16] = {1, 2, 3};
    uint8_t read[16] = {};

    // A worn cell acknowledges and keeps nothing.
    ASSERT_EQ(vqemu_set_stuck_block(card, 4, 1), 0);
    EXPECT_EQ(vq_write(h, 4, data), VQ_OK);
    EXPECT_EQ(vqemu_card_block(card, 4, read), 0);
    EXPECT_EQ(read[0], 0);
    ASSERT_EQ(vqemu_set_stuck_block(card, 4, 0), 0);

    // A torn write leaves the block as written and the card aside.
    ASSERT_EQ(vqemu_tear_write(card, 1, 0), 0);
    EXPECT_EQ(vq_write(h, 4, data), VQ_NO_CARD);
    int32_t aside[2] = {};
    EXPECT_EQ(vqemu_cards_aside(aside, 2), 1);
    EXPECT_EQ(aside[0], card);
    EXPECT_EQ(vqemu_cards(nullptr, 0), 0);
    EXPECT_EQ(kindOf(card), "m1");
    EXPECT_EQ(vqemu_card_block(card, 4, read), 0);
    EXPECT_EQ(read[2], 3);
    EXPECT_EQ(vqemu_put_back(card), 0);
    EXPECT_EQ(vqemu_put_back(card), VQEMU_NO_CARD);

    // A silent reader: every exchange is a link failure until it speaks again.
    ASSERT_EQ(vqemu_set_silent(1), 0);
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_open("USB", 115200, -1), VQ_INIT_NO_ANSWER);
    ASSERT_EQ(vqemu_set_silent(0), 0);
    EXPECT_EQ(vq_beep(h, 3), VQ_OK);

    // A card that leaves after the next frame.
    uint32_t serial = 0;
    ASSERT_EQ(vqemu_leave_field_after(card, 1), 0);
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_NO_CARD);
    vq_exit(h);
}

TEST_F(EmulatorC, TheReaderStateAsJson) {
    const int32_t h = vq_open("USB", 115200, -1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_beep(h, 10), VQ_OK);
    EXPECT_EQ(vq_beep(h, 25), VQ_OK);
    // "读卡" in GBK: bytes of the reader, not UTF-8, each one character.
    EXPECT_EQ(vq_disp_str(h, "\xB6\xC1\xBF\xA8\"x"), VQ_OK);
    const std::string json = readerState();
    EXPECT_NE(json.find("\"beeps\": [10, 25]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"display\": \"\\u00b6\\u00c1\\u00bf\\u00a8\\\"x\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"rf_on\": true, \"address\": 1, \"baud\": 115200"), std::string::npos) << json;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
    uint8_t key[6] = {};
    EXPECT_EQ(vqemu_reader_key(0, 1, 63, key), 0);
    EXPECT_EQ(key[0], 0x5E);
    EXPECT_EQ(key[5], 0x0B);
    vq_exit(h);
}
