#include "emulator_fixture.h"

#include <functional>

using vqemu::CardKind;

struct TagCase {
    CardKind kind;
    uint16_t tagType;
    bool plainRequest; // answers vq_request (else only vq_request_shc1102)
};

class TagTypes : public EmulatorTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTypes, EachKindAnswersItsRequestWithItsTagType) {
    vqemu::clearField();
    vqemu::placeCard(GetParam().kind, 0x11223344);
    uint16_t tag = 0;
    int16_t plain = vq_request(h, 0, &tag);
    if (GetParam().plainRequest) {
        ASSERT_EQ(plain, VQ_OK);
        EXPECT_EQ(tag, GetParam().tagType);
        // The SHC1102 request reaches the other Type A cards too: they answer as themselves.
        tag = 0;
        ASSERT_EQ(vq_request_shc1102(h, 0, &tag), VQ_OK);
        EXPECT_EQ(tag, GetParam().tagType);
    } else {
        EXPECT_EQ(plain, VQ_NO_CARD);
        ASSERT_EQ(vq_request_shc1102(h, 0, &tag), VQ_OK);
        EXPECT_EQ(tag, GetParam().tagType);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TagTypes,
    ::testing::Values(TagCase{CardKind::MifareOne, 0x0004, true}, TagCase{CardKind::MifareS70, 0x0002, true},
                      TagCase{CardKind::Fm11rf32, 0x0004, true}, TagCase{CardKind::MifareLight, 0x0010, true},
                      TagCase{CardKind::MifarePro, 0x0008, true}, TagCase{CardKind::MifareDes, 0x0344, true},
                      TagCase{CardKind::Ultralight, 0x0044, true}, TagCase{CardKind::Fm11rf005, 0x0005, true},
                      TagCase{CardKind::Shc1102, 0x3300, false}));

struct SizeCase {
    CardKind kind;
    uint8_t size;
};

class SelectionSize : public EmulatorTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SelectionSize, AnticollisionAndSelectionGiveSerialAndSize) {
    vqemu::clearField();
    vqemu::placeCard(GetParam().kind, 0x00A1B2C3);
    uint16_t tag = 0;
    uint32_t serial = 0;
    uint8_t size = 0;
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    ASSERT_EQ(vq_anticoll(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x00A1B2C3u);
    EXPECT_EQ(vq_select(h, serial + 1, &size), VQ_NO_CARD);
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    ASSERT_EQ(vq_anticoll(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_select(h, serial, &size), VQ_OK);
    EXPECT_EQ(size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionSize,
                         ::testing::Values(SizeCase{CardKind::MifareOne, 0x08},
                                           SizeCase{CardKind::MifareS70, 0x18},
                                           SizeCase{CardKind::Fm11rf32, 0x53}));

TEST_F(EmulatorTest, CardOfAnUnknownFamily) {
    ASSERT_TRUE(vqemu::setTagType(card, 0x0123));
    uint16_t tag = 0;
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x0123);
    EXPECT_FALSE(vqemu::setTagType(card + 100, 0x0123));
}

class SevenByteSerial : public EmulatorTest, public ::testing::WithParamInterface<CardKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, SevenByteSerial,
                         ::testing::Values(CardKind::Ultralight, CardKind::MifareDes));

TEST_P(SevenByteSerial, NeedsTheSecondCascadeLevel) {
    vqemu::clearField();
    vqemu::placeCard(GetParam(), 0x44332211);
    uint16_t tag = 0;
    uint32_t first = 0, second = 0;
    uint8_t size = 0;
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    EXPECT_EQ(vq_anticoll2(h, 0, &second), VQ_NO_CARD); // level 2 only after level 1
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    ASSERT_EQ(vq_anticoll(h, 0, &first), VQ_OK);
    EXPECT_EQ(first & 0xFF, 0x88u); // cascade tag
    ASSERT_EQ(vq_select(h, first, &size), VQ_OK);
    EXPECT_EQ(size, 0x04); // serial number not complete
    ASSERT_EQ(vq_anticoll2(h, 0, &second), VQ_OK);
    ASSERT_EQ(vq_select2(h, second, &size), VQ_OK);
    EXPECT_EQ(size, GetParam() == CardKind::Ultralight ? 0x00 : 0x20);
    EXPECT_EQ(vq_halt(h), VQ_OK);
}

TEST_F(EmulatorTest, HaltedCardAnswersOnlyTheRequestForAll) {
    uint32_t serial = 0;
    uint16_t tag = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, vqemu::kDefaultSerial);
    ASSERT_EQ(vq_halt(h), VQ_OK);
    EXPECT_TRUE(vqemu::cardHalted(card));
    EXPECT_EQ(vq_halt(h), VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD);
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);

    // Leaving the field, or an RF reset, wakes it for good.
    ASSERT_EQ(vq_halt(h), VQ_OK);
    ASSERT_EQ(vq_reset(h, 10), VQ_OK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK);
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_halt(h), VQ_OK);
    vqemu::removeCard(card);
    vqemu::placeCard(CardKind::MifareOne);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK);
}

TEST_F(EmulatorTest, CardWokenFromHaltStaysHaltedAtHeart) {
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_halt(h), VQ_OK);
    ASSERT_EQ(vq_card(h, 1, &serial), VQ_OK);
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_NO_CARD); // a request for idle cards sends it back to halt
    EXPECT_TRUE(vqemu::cardHalted(card));

    ASSERT_EQ(vq_card(h, 1, &serial), VQ_OK);
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 0, 7, "FFFFFFFFFFFF"), VQ_ERR_AUTH);
    EXPECT_TRUE(vqemu::cardHalted(card)); // an error too
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);
}

TEST_F(EmulatorTest, EmptyFieldAndBadRequestMode) {
    vqemu::clearField();
    uint16_t tag = 0;
    uint32_t serial = 0;
    uint8_t size = 0;
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD);
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_anticoll(h, 0, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_select(h, 1, &size), VQ_NO_CARD);
    EXPECT_EQ(vq_request(h, 2, &tag), VQ_ERR_ARG);
    EXPECT_EQ(vq_anticoll(h, 1, &serial), VQ_ERR_ARG);
}

TEST_F(EmulatorTest, SecondCardIsFoundOnceTheFirstIsHalted) {
    vqemu::placeCard(CardKind::MifareS70, 0x0BADCAFE);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, vqemu::kDefaultSerial);
    ASSERT_EQ(vq_halt(h), VQ_OK);
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x0BADCAFEu);
}

TEST_F(EmulatorTest, AuthenticationIsLostOnHaltRequestAndRfReset) {
    char text[VQ_BLOCK_HEX_SIZE];
    uint16_t tag = 0;
    uint32_t serial = 0;
    auto lose = std::vector<std::function<void()>>{
        [&] { vq_halt(h); },
        [&] { vq_request(h, 1, &tag); },
        [&] { vq_reset(h, 10); },
        [&] { vq_config_card(h, 0x41); },
    };
    for (auto& step : lose) {
        selectAndAuth(1);
        ASSERT_EQ(vq_read_hex(h, 4, text), VQ_OK);
        step();
        EXPECT_EQ(vq_read_hex(h, 4, text), VQ_ERR_NOT_SELECTED);
        vq_card(h, 1, &serial); // wake a halted card for the next round
        vq_halt(h);
        vq_reset(h, 10);
    }
}

TEST_F(EmulatorTest, CardLeavingMidSequence) {
    selectAndAuth(2);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_TRUE(vqemu::leaveFieldAfter(card, 2));
    EXPECT_EQ(vq_read_hex(h, 8, text), VQ_OK);
    EXPECT_EQ(vq_read_hex(h, 9, text), VQ_OK);
    EXPECT_EQ(vq_read_hex(h, 10, text), VQ_NO_CARD);
    EXPECT_EQ(vq_write_hex(h, 10, "00000000000000000000000000000000"), VQ_NO_CARD);
    EXPECT_TRUE(vqemu::cardsInField().empty());
    uint32_t serial = 0;
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_read_hex(h, 10, text), VQ_ERR_NOT_SELECTED);
}
