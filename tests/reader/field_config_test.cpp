#include "common/image_file.h"
#include "emulator/cpu_seats.h"
#include "emulator/field_config.h"
#include "emulator_fixture.h"

#include <cstdio>
#include <fstream>

using vqemu::CardKind;

TEST(FieldConfig, KindsSerialsImagesAndErrors) {
    // An image of a 1K card whose block 0 holds the serial 04 03 02 01.
    const std::string path = ::testing::TempDir() + "field_config_card.bin";
    {
        std::vector<char> image(1024, 0);
        image[0] = 4, image[1] = 3, image[2] = 2, image[3] = 1;
        image[16] = 'X';
        std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    }
    std::string errors;
    auto cards = vqemu::parseFieldConfig("m1, s70:0A1B2C3D,bogus,ultralight:zz,fm11rf32:@/nonexistent,m1:@" +
                                             path + ",s70:@" + path + ",,shc1102",
                                         errors);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->kind(), CardKind::MifareOne);
    EXPECT_EQ(cards[0]->serial(1), vqemu::kDefaultSerial);
    EXPECT_EQ(cards[1]->kind(), CardKind::MifareS70);
    EXPECT_EQ(cards[1]->serial(1), 0x0A1B2C3Du);
    EXPECT_EQ(cards[2]->serial(1), 0x01020304u);
    EXPECT_EQ(cards[2]->block(1)->at(0), 'X');
    EXPECT_EQ(cards[3]->kind(), CardKind::Shc1102);
    EXPECT_NE(errors.find("unknown card kind 'bogus'"), std::string::npos);
    EXPECT_NE(errors.find("bad serial number 'zz'"), std::string::npos);
    EXPECT_NE(errors.find("/nonexistent"), std::string::npos);
    EXPECT_NE(errors.find("for s70"), std::string::npos); // a 1K image is no S70
    std::remove(path.c_str());

    errors.clear();
    EXPECT_TRUE(vqemu::parseFieldConfig("", errors).empty());
    EXPECT_TRUE(errors.empty());
}

TEST(FieldConfig, ResetTakesTheFieldFromTheEnvironment) {
    setenv("VQRF32_EMU_CARDS", "ultralight,bogus,des", 1);
    ::testing::internal::CaptureStderr();
    vqemu::reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // told through the control API instead
    EXPECT_EQ(vqemu::fieldConfigErrors(), "unknown card kind 'bogus'\n");
    auto ids = vqemu::cardsInField();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(vqemu::cardKind(ids[0]), CardKind::Ultralight);
    unsetenv("VQRF32_EMU_CARDS");
    vqemu::reset();
    EXPECT_EQ(vqemu::fieldConfigErrors(), "");
    ids = vqemu::cardsInField();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(vqemu::cardSerial(ids[0]), vqemu::kDefaultSerial);
}

TEST(FieldConfig, ImagesInEveryFormat) {
    common::CardImage image = common::blankImage(CardKind::MifareS70);
    image.blocks[0] = {0x11, 0x22, 0x33, 0x44};
    image.blocks[200][3] = 0x5A;
    std::string config, errors;
    std::vector<std::string> paths;
    for (const char* name : {"field_config.mfd", "field_config.eml", "field_config.json"}) {
        paths.push_back(::testing::TempDir() + name);
        ASSERT_EQ(common::writeImageFile(paths.back(), image), "");
        config += "s70:@" + paths.back() + ",";
    }
    config += "m1:@" + paths.back(); // an S70 image is no MIFARE One
    const auto cards = vqemu::parseFieldConfig(config, errors);
    ASSERT_EQ(cards.size(), 3u);
    for (const auto& card : cards) {
        EXPECT_EQ(card->serial(1), 0x44332211u);
        EXPECT_EQ(card->block(200)->at(3), 0x5A);
    }
    EXPECT_EQ(errors, "cannot use card image '" + paths.back() + "' for m1 (" + paths.back() +
                          ": the image is of a MIFARE1 S70 card, not of a MIFARE ONE card)\n");
    for (const auto& path : paths)
        std::remove(path.c_str());
}

TEST(FieldConfig, AnImageThatCannotBeUsedSaysWhy) {
    const std::string eml = ::testing::TempDir() + "field_config_pages.eml";
    ASSERT_EQ(common::writeImageFile(eml, common::blankImage(CardKind::MifareOne)), "");
    const std::string missing = ::testing::TempDir() + "field_config_missing.bin";
    std::string errors;
    const auto cards =
        vqemu::parseFieldConfig("ultralight:@" + eml + ",shc1102:@" + missing + ",des:@" + eml, errors);
    EXPECT_TRUE(cards.empty());
    EXPECT_EQ(errors,
              "cannot use card image '" + eml +
                  "' for ultralight (its image is 64 raw bytes, 4 a block; the file holds 2112 bytes)\n"
                  "cannot use card image '" +
                  missing + "' for shc1102 (cannot open " + missing + ")\ncannot use card image '" + eml +
                  "' for des (this kind of card takes no image)\n");
    std::remove(eml.c_str());
}

TEST(FieldConfig, TypeBCardsAndSeats) {
    std::string errors;
    auto config = vqemu::parseReaderConfig(
        "typeb, typeb:11223344, typeb:1122, sam2:empty, contact:3B020011, sam1, sam3:3BZZ, des", errors);
    ASSERT_EQ(config.cards.size(), 3u);
    EXPECT_TRUE(config.cards[0]->typeB());
    EXPECT_EQ(config.cards[1]->serial(1), 0x44332211u) << "the identifier in the card's byte order";
    EXPECT_FALSE(config.cards[2]->typeB());
    EXPECT_NE(errors.find("bad Type B identifier '1122'"), std::string::npos);
    EXPECT_NE(errors.find("bad answer to reset '3BZZ' for sam3"), std::string::npos);
    using Seat = std::pair<uint8_t, std::vector<uint8_t>>;
    const std::vector<Seat> seats = {
        {0x0E, {}}, {0x0C, {0x3B, 0x02, 0x00, 0x11}}, {0x0D, vqemu::usualAnswerToReset(0x0D)}};
    EXPECT_EQ(config.seats, seats);
}

TEST_F(EmulatorTest, TheEnvironmentFillsAndEmptiesSeats) {
    setenv("VQRF32_EMU_CARDS", "typeb:0A0B0C0D,sam1:empty,contact:3B0200AA", 1);
    vqemu::reset();
    unsetenv("VQRF32_EMU_CARDS");
    h = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(h, 0);
    uint8_t length = 0;
    char text[VQ_ANSWER_HEX_SIZE];
    ASSERT_EQ(vq_cpureset_hex(h, &length, text), VQ_OK);
    EXPECT_STREQ(text, "3B0200AA");
    ASSERT_EQ(vq_setcpu(h, 0x0D), VQ_OK);
    EXPECT_EQ(vq_cpureset_hex(h, &length, text), VQ_NO_CARD);
    ASSERT_EQ(vq_setcpu(h, 0x0E), VQ_OK);
    EXPECT_EQ(vq_cpureset_hex(h, &length, text), VQ_OK) << "a seat not named keeps its card";
    ASSERT_EQ(vq_config_card(h, 'B'), VQ_OK);
    uint8_t answer[VQ_REQUEST_B_SIZE];
    ASSERT_EQ(vq_request_b(h, 0, 0, 0, answer), VQ_OK);
    EXPECT_EQ(answer[1], 0x0A);
    EXPECT_EQ(answer[4], 0x0D);
    EXPECT_EQ(vqemu::fieldConfigErrors(), "");
}
