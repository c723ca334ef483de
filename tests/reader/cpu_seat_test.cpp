#include "emulator_fixture.h"

#include <cstring>

namespace {

struct Reset {
    int16_t status;
    std::string digits;
    uint8_t length;
};

Reset reset(int32_t h) {
    char text[VQ_ANSWER_HEX_SIZE];
    std::memset(text, '#', sizeof text);
    uint8_t length = 0;
    const int16_t status = vq_cpureset_hex(h, &length, text);
    return {status, status == VQ_OK ? std::string(text) : std::string(), length};
}

TEST_F(EmulatorTest, EachSeatAnswersWithItsCard) {
    struct Case {
        uint8_t seat;
        const char* answer;
    };
    const Case cases[] = {
        {0x0C, "3B6600005441504C4142"},
        {0x0D, "3B66000053414D313236"},
        {0x0E, "3B66000053414D323236"},
        {0x0F, "3B66000053414D333236"},
    };
    EXPECT_EQ(reset(h).digits, cases[0].answer) << "the contact seat until another is chosen";
    for (const Case& c : cases) {
        ASSERT_EQ(vq_setcpu(h, c.seat), VQ_OK);
        const Reset r = reset(h);
        EXPECT_EQ(r.status, VQ_OK);
        EXPECT_EQ(r.digits, c.answer);
        EXPECT_EQ(r.length, 10);
    }
    EXPECT_EQ(vqemu::readerState().cpuSeat, 0x0F);
    for (uint8_t seat : {uint8_t{0x0B}, uint8_t{0x10}, uint8_t{0x00}})
        EXPECT_EQ(vq_setcpu(h, seat), VQ_ERR_ARG) << int(seat);
    EXPECT_EQ(vq_setcpu(h + 1000, 0x20), VQ_ERR_ARG) << "a bad seat before a bad handle";
}

TEST_F(EmulatorTest, EmptySeatsAndLongAnswers) {
    ASSERT_TRUE(vqemu::setSeatCard(0x0D, {}));
    ASSERT_EQ(vq_setcpu(h, 0x0D), VQ_OK);
    EXPECT_EQ(reset(h).status, VQ_NO_CARD);

    // The longest answer fills the buffer exactly, terminator included.
    ASSERT_TRUE(vqemu::setSeatCard(0x0D, std::vector<uint8_t>(255, 0xAB)));
    const Reset longest = reset(h);
    EXPECT_EQ(longest.length, 255);
    EXPECT_EQ(longest.digits.size(), 510u);
    EXPECT_FALSE(vqemu::setSeatCard(0x0D, std::vector<uint8_t>(256, 0)));
    EXPECT_FALSE(vqemu::setSeatCard(0x10, {0x3B}));

    uint8_t length = 0;
    EXPECT_EQ(vq_cpureset_hex(h, &length, nullptr), VQ_ERR_ARG);
    EXPECT_EQ(vq_cpureset_hex(h, nullptr, nullptr), VQ_ERR_ARG);
}

} // namespace
