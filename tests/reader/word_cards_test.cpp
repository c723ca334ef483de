// SHC1102 and FM11RF005 cards: sixteen 4-byte blocks behind a password,
// manufacturer blocks 0 and 1, the password in block 8.
#include "emulator/field_config.h"
#include "emulator_fixture.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

using vqemu::CardKind;

namespace {

using Word = std::array<uint8_t, 4>;

constexpr Word kShcPassword = {0x6B, 0x3F, 0x0E, 0x92};
// An FM11RF005 password is the first four bytes of the key loaded in the reader.
constexpr const char* kFmKey = "5E2D9C417A0B";

vqemu::Block padded(Word w) {
    vqemu::Block b{};
    std::copy(w.begin(), w.end(), b.begin());
    return b;
}

class WordCards : public EmulatorTest {
protected:
    void place(CardKind kind, uint32_t serial = 0) {
        vqemu::clearField();
        card = vqemu::placeCard(kind, serial);
    }
    int16_t requestShc() {
        uint16_t tag = 0;
        return vq_request_shc1102(h, 0, &tag);
    }
    int16_t requestFm() {
        uint16_t tag = 0;
        return vq_request(h, 0, &tag);
    }
    // Requested and unlocked with the right password.
    void openShc() {
        ASSERT_EQ(requestShc(), VQ_OK);
        ASSERT_EQ(vq_auth_shc1102(h, kShcPassword.data()), VQ_OK);
    }
    void openFm() {
        ASSERT_EQ(vq_load_key_hex(h, 0, 0, kFmKey), VQ_OK);
        ASSERT_EQ(requestFm(), VQ_OK);
        ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    }
    std::string readFm(uint8_t block, int16_t* status = nullptr) {
        char text[9] = "none";
        const int16_t st = vq_read_fm11rf005_hex(h, block, text);
        if (status) *status = st;
        return text;
    }
};

} // namespace

TEST_F(WordCards, Shc1102ReadsAndWritesAfterItsPassword) {
    place(CardKind::Shc1102, 0x11223344);
    uint16_t tag = 0;
    ASSERT_EQ(vq_request_shc1102(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x3300);
    ASSERT_EQ(vq_auth_shc1102(h, kShcPassword.data()), VQ_OK);

    Word got{};
    ASSERT_EQ(vq_read_shc1102(h, 0, got.data()), VQ_OK);
    EXPECT_EQ(got, (Word{0x44, 0x33, 0x22, 0x11})) << "the serial, low byte first";
    const Word data = {0xCA, 0xFE, 0x00, 0x01};
    ASSERT_EQ(vq_write_shc1102(h, 15, data.data()), VQ_OK);
    ASSERT_EQ(vq_read_shc1102(h, 15, got.data()), VQ_OK);
    EXPECT_EQ(got, data);
    EXPECT_EQ(vqemu::cardBlock(card, 15), padded(data));
    ASSERT_EQ(vq_read_shc1102(h, 8, got.data()), VQ_OK);
    EXPECT_EQ(got, kShcPassword) << "the factory password";
}

TEST_F(WordCards, Shc1102RefusesAccessUntilThePasswordIsChecked) {
    place(CardKind::Shc1102);
    const Word data = {1, 2, 3, 4};
    const Word wrong = {0x6B, 0x3F, 0x0E, 0x93};
    Word got{};
    // No request yet, then requested but locked: each refusal needs a new request.
    EXPECT_EQ(vq_read_shc1102(h, 4, got.data()), VQ_ERR_NOT_SELECTED);
    ASSERT_EQ(requestShc(), VQ_OK);
    EXPECT_EQ(vq_write_shc1102(h, 4, data.data()), VQ_ERR_NOT_SELECTED);
    ASSERT_EQ(requestShc(), VQ_OK);
    EXPECT_EQ(vq_read_shc1102(h, 4, got.data()), VQ_ERR_NOT_SELECTED);

    ASSERT_EQ(requestShc(), VQ_OK);
    EXPECT_EQ(vq_auth_shc1102(h, wrong.data()), VQ_ERR_AUTH);
    EXPECT_EQ(vq_auth_shc1102(h, kShcPassword.data()), VQ_ERR_NOT_SELECTED) << "refused: request again";
    EXPECT_EQ(vq_write_shc1102(h, 4, data.data()), VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vqemu::cardBlock(card, 4), padded({}));

    openShc();
    EXPECT_EQ(vq_write_shc1102(h, 4, data.data()), VQ_OK);
    // A new request locks the card again.
    ASSERT_EQ(requestShc(), VQ_OK);
    EXPECT_EQ(vq_read_shc1102(h, 4, got.data()), VQ_ERR_NOT_SELECTED);
}

TEST_F(WordCards, ManufacturerBlocksAreReadOnlyAndBlock8IsThePassword) {
    for (CardKind kind : {CardKind::Shc1102, CardKind::Fm11rf005}) {
        SCOPED_TRACE(static_cast<int>(kind));
        place(kind);
        const auto write = [&](uint8_t block, Word w) {
            if (kind == CardKind::Shc1102) return vq_write_shc1102(h, block, w.data());
            char text[9];
            hex_a(w.data(), text, 4);
            return vq_write_fm11rf005_hex(h, block, text);
        };
        const auto unlock = [&](Word password) {
            if (kind == CardKind::Shc1102) {
                EXPECT_EQ(requestShc(), VQ_OK);
                return vq_auth_shc1102(h, password.data());
            }
            char key[13];
            const uint8_t bytes[6] = {password[0], password[1], password[2], password[3], 0, 0};
            hex_a(bytes, key, 6);
            EXPECT_EQ(vq_load_key_hex(h, 0, 0, key), VQ_OK);
            EXPECT_EQ(requestFm(), VQ_OK);
            return vq_authentication(h, 0, 0);
        };
        const Word factory = kind == CardKind::Shc1102 ? kShcPassword : Word{0x5E, 0x2D, 0x9C, 0x41};
        const auto block0 = vqemu::cardBlock(card, 0), block1 = vqemu::cardBlock(card, 1);

        ASSERT_EQ(unlock(factory), VQ_OK);
        EXPECT_EQ(write(0, {9, 9, 9, 9}), VQ_ERR_ACCESS);
        ASSERT_EQ(unlock(factory), VQ_OK);
        EXPECT_EQ(write(1, {9, 9, 9, 9}), VQ_ERR_ACCESS);
        EXPECT_EQ(vqemu::cardBlock(card, 0), block0);
        EXPECT_EQ(vqemu::cardBlock(card, 1), block1);

        ASSERT_EQ(unlock(factory), VQ_OK);
        const Word changed = {0xA1, 0xB2, 0xC3, 0xD4};
        ASSERT_EQ(write(8, changed), VQ_OK);
        EXPECT_EQ(unlock(factory), VQ_ERR_AUTH) << "the old password no longer opens it";
        EXPECT_EQ(unlock(changed), VQ_OK);
    }
}

TEST_F(WordCards, Fm11rf005SerialAndBlocksWithTheLoadedKey) {
    place(CardKind::Fm11rf005, 0xA1B2C3D4);
    uint16_t tag = 0;
    ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x0005);
    // Exactly nine bytes: eight digits and the terminator.
    auto serial = std::make_unique<char[]>(9);
    ASSERT_EQ(vq_getsnr_fm11rf005_hex(h, serial.get()), VQ_OK);
    EXPECT_STREQ(serial.get(), "A1B2C3D4") << "as vq_card gives it";

    int16_t st = 0;
    EXPECT_EQ(readFm(5, &st), "none");
    EXPECT_EQ(st, VQ_ERR_NOT_SELECTED) << "the key was not checked";

    // The key's last two bytes are not part of the password.
    ASSERT_EQ(vq_load_key_hex(h, 0, 0, "5E2D9C41FFFF"), VQ_OK);
    ASSERT_EQ(requestFm(), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    ASSERT_EQ(vq_write_fm11rf005_hex(h, 5, "00a1FF7e"), VQ_OK);
    EXPECT_EQ(readFm(5), "00A1FF7E");
    EXPECT_EQ(readFm(0), "D4C3B2A1") << "block 0 holds the serial as the card sends it";
    EXPECT_EQ(vqemu::cardBlock(card, 5), padded({0x00, 0xA1, 0xFF, 0x7E}));
}

TEST_F(WordCards, Fm11rf005RefusesAWrongKeyAndOtherSectors) {
    place(CardKind::Fm11rf005);
    ASSERT_EQ(vq_load_key_hex(h, 0, 0, "5E2D9C407A0B"), VQ_OK);
    ASSERT_EQ(requestFm(), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 0), VQ_ERR_AUTH);
    EXPECT_EQ(vq_write_fm11rf005_hex(h, 5, "11111111"), VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vqemu::cardBlock(card, 5), padded({}));

    ASSERT_EQ(requestFm(), VQ_OK);
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_ERR_ARG) << "one password, sector 0";
    // Selected the MIFARE way, the card takes the key in the call too.
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, vqemu::kDefaultSerial);
    ASSERT_EQ(vq_authentication_passaddr_hex(h, 0, 8, kFmKey), VQ_OK);
    EXPECT_EQ(readFm(8), "5E2D9C41");
}

TEST_F(WordCards, EachFamilyAnswersOnlyItsOwnOperations) {
    Word w{};
    char text[9];
    place(CardKind::Fm11rf005);
    openFm();
    EXPECT_EQ(vq_read_shc1102(h, 4, w.data()), VQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vq_auth_shc1102(h, w.data()), VQ_ERR_NOT_SUPPORTED);
    uint8_t block[16];
    EXPECT_EQ(vq_read(h, 4, block), VQ_ERR_NOT_SUPPORTED) << "no MIFARE blocks";

    place(CardKind::Shc1102);
    openShc();
    EXPECT_EQ(vq_getsnr_fm11rf005_hex(h, text), VQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vq_write_fm11rf005_hex(h, 4, "00000000"), VQ_ERR_NOT_SUPPORTED);

    place(CardKind::MifareOne);
    selectAndAuth(1);
    EXPECT_EQ(vq_read_fm11rf005_hex(h, 4, text), VQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vq_write_shc1102(h, 4, w.data()), VQ_ERR_NOT_SUPPORTED);
}

TEST_F(WordCards, ARequestOfTheOtherKindLocksTheCardAgain) {
    Word w{};
    uint32_t serial = 0;
    place(CardKind::Shc1102);
    openShc();
    EXPECT_EQ(vq_anticoll(h, 0, &serial), VQ_NO_CARD) << "no anticollision reaches an SHC1102";
    ASSERT_EQ(vq_read_shc1102(h, 5, w.data()), VQ_OK);
    EXPECT_EQ(requestFm(), VQ_NO_CARD);
    EXPECT_EQ(vq_anticoll(h, 0, &serial), VQ_NO_CARD);
    EXPECT_EQ(vq_read_shc1102(h, 5, w.data()), VQ_ERR_NOT_SELECTED);

    // The FM11RF005 answers the SHC1102 request with its own tag type, as a
    // new request: its key must be checked again.
    place(CardKind::Fm11rf005);
    openFm();
    uint16_t tag = 0;
    ASSERT_EQ(vq_request_shc1102(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x0005);
    int16_t st = 0;
    readFm(5, &st);
    EXPECT_EQ(st, VQ_ERR_NOT_SELECTED);
}

TEST_F(WordCards, NoCardAndACardThatLeft) {
    vqemu::clearField();
    char text[9];
    Word w{};
    EXPECT_EQ(requestShc(), VQ_NO_CARD);
    EXPECT_EQ(requestFm(), VQ_NO_CARD);
    EXPECT_EQ(vq_getsnr_fm11rf005_hex(h, text), VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_auth_shc1102(h, kShcPassword.data()), VQ_ERR_NOT_SELECTED);

    place(CardKind::Fm11rf005);
    openFm();
    ASSERT_TRUE(vqemu::removeCard(card));
    EXPECT_EQ(vq_read_fm11rf005_hex(h, 2, text), VQ_NO_CARD);

    place(CardKind::Shc1102);
    openShc();
    ASSERT_TRUE(vqemu::leaveFieldAfter(card, 1));
    EXPECT_EQ(vq_read_shc1102(h, 2, w.data()), VQ_OK);
    EXPECT_EQ(vq_read_shc1102(h, 2, w.data()), VQ_NO_CARD);
    // An SHC1102 card does not answer the usual request; a MIFARE card beside it
    // answers the SHC1102 one, but the SHC1102 answers that first.
    place(CardKind::Shc1102);
    EXPECT_EQ(requestFm(), VQ_NO_CARD);
    vqemu::placeCard(CardKind::MifareOne);
    uint16_t tag = 0;
    EXPECT_EQ(requestFm(), VQ_OK);
    ASSERT_EQ(vq_request_shc1102(h, 0, &tag), VQ_OK);
    EXPECT_EQ(tag, 0x3300);
}

TEST_F(WordCards, TextsAreNotReadPastTheirNinthCharacter) {
    place(CardKind::Fm11rf005);
    openFm();
    vqemu::clearCallLog();
    EXPECT_EQ(vq_write_fm11rf005_hex(h, 4, "0A0B0C0D"), VQ_OK);
    // Nine characters with no terminator behind them (ASan watches the tenth byte).
    auto nine = std::make_unique<char[]>(9);
    std::memcpy(nine.get(), "0A0B0C0DE", 9);
    EXPECT_EQ(vq_write_fm11rf005_hex(h, 4, nine.get()), VQ_ERR_ARG);
    const auto log = vqemu::callLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].args.at(2), "\"0A0B0C0DE\"");
}

TEST_F(WordCards, PasswordsNeverReachTheLogInClear) {
    place(CardKind::Shc1102);
    openShc();
    const Word data = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(vq_write_shc1102(h, 8, data.data()), VQ_OK);
    ASSERT_EQ(vq_write_shc1102(h, 9, data.data()), VQ_OK);
    place(CardKind::Fm11rf005);
    openFm();
    ASSERT_EQ(vq_write_fm11rf005_hex(h, 8, "12345678"), VQ_OK);
    ASSERT_EQ(vq_write_fm11rf005_hex(h, 9, "12345678"), VQ_OK);
    std::vector<std::vector<std::string>> args;
    for (const auto& call : vqemu::callLog())
        if (call.operation.find("shc1102") != std::string::npos ||
            call.operation.find("fm11rf005") != std::string::npos)
            args.push_back(call.args);
    const std::string h_ = std::to_string(h);
    EXPECT_EQ(args, (std::vector<std::vector<std::string>>{
                        {h_, "0", "out"},
                        {h_, "********"},
                        {h_, "8", "********"},
                        {h_, "9", "12345678"},
                        {h_, "8", "\"********\""},
                        {h_, "9", "\"12345678\""},
                    }));
}

TEST_F(WordCards, ImagesAndTheControlApi) {
    // Sixty-four bytes: block 0 the serial 04 03 02 01, block 8 the password.
    const std::string path = ::testing::TempDir() + "word_card.bin";
    {
        std::vector<char> image(64, 0);
        image[0] = 4, image[1] = 3, image[2] = 2, image[3] = 1;
        std::memcpy(image.data() + 32, "PASS", 4);
        image[63] = 'Z';
        std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    }
    std::string errors;
    auto cards = vqemu::parseFieldConfig("fm11rf005:@" + path + ",shc1102:@" + path + ",m1:@" + path, errors);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->kind(), CardKind::Fm11rf005);
    EXPECT_EQ(cards[0]->serial(1), 0x01020304u);
    EXPECT_EQ(cards[1]->kind(), CardKind::Shc1102);
    EXPECT_EQ(cards[1]->storedBlock(15), padded({0, 0, 0, 'Z'}));
    EXPECT_NE(errors.find("for m1"), std::string::npos) << errors;

    std::vector<uint8_t> image(64, 0x11);
    std::memcpy(image.data() + 32, "PASS", 4);
    place(CardKind::Shc1102);
    EXPECT_FALSE(vqemu::placeCardImage(CardKind::Shc1102, std::span(image).first(63)));
    auto id = vqemu::placeCardImage(CardKind::Shc1102, image);
    ASSERT_TRUE(id);
    vqemu::removeCard(card);
    EXPECT_EQ(vqemu::cardBlockCount(*id), 16);
    EXPECT_FALSE(vqemu::cardBlock(*id, 16));
    EXPECT_FALSE(vqemu::setCardBlock(*id, 16, {}));
    vqemu::Block wide{};
    wide[4] = 1;
    EXPECT_FALSE(vqemu::setCardBlock(*id, 3, wide)) << "a block holds four bytes";
    EXPECT_TRUE(vqemu::setCardBlock(*id, 3, padded({7, 7, 7, 7})));
    const Word pass = {'P', 'A', 'S', 'S'};
    Word got{};
    ASSERT_EQ(requestShc(), VQ_OK);
    ASSERT_EQ(vq_auth_shc1102(h, pass.data()), VQ_OK);
    ASSERT_EQ(vq_read_shc1102(h, 3, got.data()), VQ_OK);
    EXPECT_EQ(got, (Word{7, 7, 7, 7}));
}
