#include "emulator_fixture.h"

#include <array>
#include <cstring>

TEST_F(EmulatorTest, BuzzerDisplayAndSettingsBytes) {
    EXPECT_EQ(vq_beep(h, 999), VQ_OK);
    EXPECT_EQ(vq_disp_str(h, "123.45"), VQ_OK);
    EXPECT_EQ(vq_disp_str(h, "0123456789ABCDEF"), VQ_OK);
    EXPECT_EQ(vq_disp_str(h, "0123456789ABCDEFG"), VQ_ERR_ARG);
    EXPECT_EQ(vq_disp_str(h, ""), VQ_OK);
    EXPECT_EQ(vq_ctl_mode(h, 0), VQ_OK);
    EXPECT_EQ(vq_disp_mode(h, 0), VQ_OK);
    EXPECT_EQ(vq_setbright(h, 15), VQ_OK);
    EXPECT_EQ(vq_setbright(h, 16), VQ_ERR_ARG);
    EXPECT_EQ(vq_ctl_mode(h, 2), VQ_ERR_ARG);
    EXPECT_EQ(vq_disp_mode(h, 2), VQ_ERR_ARG);

    auto s = vqemu::readerState();
    EXPECT_EQ(s.beeps, std::vector<uint16_t>{999});
    EXPECT_EQ(s.displayText, "");

    std::array<uint8_t, 4> settings;
    settings.fill(0xEE);
    ASSERT_EQ(srd_alleeprom(h, 0, 3, settings.data()), VQ_OK);
    EXPECT_EQ(settings, (std::array<uint8_t, 4>{0, 0, 15, 0xEE}));
    EXPECT_EQ(srd_alleeprom(h, 14, 3, settings.data()), VQ_ERR_ARG);
    EXPECT_EQ(settings[3], 0xEE);
}

struct ClockCase {
    const char* text;
    int16_t status;
};

class ClockText : public EmulatorTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockText, IsCheckedDigitByDigit) {
    EXPECT_EQ(vq_settimehex(h, GetParam().text), GetParam().status);
    EXPECT_EQ(vqemu::readerState().clock, GetParam().status == VQ_OK ? GetParam().text : "");
}

// yy 0 w MM dd HH mm ss
INSTANTIATE_TEST_SUITE_P(Table, ClockText,
                         ::testing::Values(ClockCase{"26061212143059", VQ_OK}, // Saturday 12 December 2026
                                           ClockCase{"24040229000000", VQ_OK}, // leap day
                                           ClockCase{"25060229000000", VQ_ERR_ARG},
                                           ClockCase{"26011131000000", VQ_ERR_ARG}, // 31 November
                                           ClockCase{"26011300000000", VQ_ERR_ARG}, // month 13
                                           ClockCase{"26070112000000", VQ_ERR_ARG}, // weekday 7
                                           ClockCase{"26161212143059", VQ_ERR_ARG}, // third digit not 0
                                           ClockCase{"26061212243059", VQ_ERR_ARG}, // hour 24
                                           ClockCase{"26061212146059", VQ_ERR_ARG}, // minute 60
                                           ClockCase{"2606121214305A", VQ_ERR_ARG},
                                           ClockCase{"2606121214305", VQ_ERR_ARG},
                                           ClockCase{"260612121430590", VQ_ERR_ARG}));

TEST_F(EmulatorTest, UserMemoryRoundTripsAndStaysInBounds) {
    std::array<uint8_t, 50> pattern{};
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(vq_swr_eeprom(h, 0, 50, pattern.data()), VQ_OK);
    std::array<uint8_t, 51> back;
    back.fill(0xEE);
    ASSERT_EQ(vq_srd_eeprom(h, 0, 50, back.data()), VQ_OK);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), back.begin()));
    EXPECT_EQ(back[50], 0xEE);

    // The hex write takes `length` bytes from a longer text.
    ASSERT_EQ(vq_swr_eepromhex(h, VQ_EEPROM_SIZE - 2, 2, "a1B2ffff"), VQ_OK);
    char text[8];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(vq_srd_eepromhex(h, VQ_EEPROM_SIZE - 2, 2, text), VQ_OK);
    EXPECT_STREQ(text, "A1B2");
    EXPECT_EQ(text[5], '#');
    ASSERT_EQ(vq_srd_eepromhex(h, 5, 0, text), VQ_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(vq_srd_eeprom(h, VQ_EEPROM_SIZE, 0, back.data()), VQ_OK); // nothing to read, nothing written
    EXPECT_EQ(srd_alleeprom(h, 0, 0, back.data()), VQ_OK);
    EXPECT_EQ(back[50], 0xEE);

    EXPECT_EQ(vq_srd_eeprom(h, VQ_EEPROM_SIZE - 1, 2, back.data()), VQ_ERR_ARG);
    EXPECT_EQ(vq_swr_eeprom(h, VQ_EEPROM_SIZE, 1, pattern.data()), VQ_ERR_ARG);
    EXPECT_EQ(vq_srd_eeprom(h, -1, 2, back.data()), VQ_ERR_ARG);
    EXPECT_EQ(vq_srd_eeprom(h, 0, -2, back.data()), VQ_ERR_ARG);
    EXPECT_EQ(vq_srd_eeprom(h, 70000, 2, back.data()), VQ_ERR_ARG);
    EXPECT_EQ(vq_swr_eepromhex(h, 0, 3, "A1B2"), VQ_ERR_ARG); // too few digits
    EXPECT_EQ(vq_swr_eepromhex(h, 0, 2, "A1XZ"), VQ_ERR_ARG); // not hexadecimal
    EXPECT_EQ(vqemu::readerState().eeprom[0], 0);             // nothing written by the failures
}

TEST_F(EmulatorTest, RfModeAndRfReset) {
    uint16_t tag = 0;
    ASSERT_EQ(vq_config_card(h, 0x42), VQ_OK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD); // a Type A card does not answer Type B
    ASSERT_EQ(vq_config_card(h, 0x31), VQ_OK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD);
    EXPECT_EQ(vq_config_card(h, 0x43), VQ_ERR_ARG);
    EXPECT_EQ(vqemu::readerState().rfMode, 0x31);
    ASSERT_EQ(vq_config_card(h, 0x41), VQ_OK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK);

    ASSERT_EQ(vq_reset(h, 0), VQ_OK); // field off until the next reset
    EXPECT_FALSE(vqemu::readerState().rfOn);
    EXPECT_EQ(vq_request(h, 1, &tag), VQ_NO_CARD);
    ASSERT_EQ(vq_reset(h, 10), VQ_OK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK);
}
