// The contact seat and SAM slots: answers to reset, power, parameters, empty seats.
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

// GET CHALLENGE through the seat: the status, and the answer when there is one.
std::pair<int16_t, std::string> challenge(int32_t h) {
    char text[VQ_ANSWER_HEX_SIZE] = {};
    uint8_t length = 0;
    const int16_t status = vq_cpuapdu_hex(h, 5, "0084000008", &length, text);
    return {status, std::string(text, 2 * size_t{length})};
}

uint8_t checkOf(const std::string& digits) {
    uint8_t x = 0;
    for (size_t i = 2; i + 1 < digits.size(); i += 2)
        x ^= static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return x;
}

TEST_F(EmulatorTest, EachSeatAnswersWithItsCard) {
    struct Case {
        uint8_t seat;
        const char* answer;
    };
    const Case cases[] = {
        {0x0C, "3B6600005441504C4142"},           // T=0, no TD1: no check byte
        {0x0D, "3BD618008131FE4553414D313236AF"}, // T=1: TCK makes T0..TCK add up to 0
        {0x0E, "3BD618008131FE4553414D323236AC"},
        {0x0F, "3BD618008131FE4553414D333236AD"},
    };
    EXPECT_EQ(reset(h).digits, cases[0].answer) << "the contact seat until another is chosen";
    for (const Case& c : cases) {
        ASSERT_EQ(vq_setcpu(h, c.seat), VQ_OK);
        const Reset r = reset(h);
        EXPECT_EQ(r.status, VQ_OK);
        EXPECT_EQ(r.digits, c.answer);
        EXPECT_EQ(r.length, r.digits.size() / 2);
        if (c.seat != 0x0C) {
            EXPECT_EQ(checkOf(r.digits), 0) << int(c.seat);
        }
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
    EXPECT_EQ(challenge(h).first, VQ_NO_CARD);
    EXPECT_EQ(vq_cpudown(h), VQ_NO_CARD);
    EXPECT_EQ(vq_setcpupara(h, 0x0D, 1, 10), VQ_OK) << "the parameters belong to the seat";
    EXPECT_FALSE(vqemu::readerState().cpuSeats[1].card);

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

TEST_F(EmulatorTest, ASeatCardAnswersOnlyWhileItIsPowered) {
    EXPECT_EQ(challenge(h).first, VQ_ERR_NOT_SELECTED) << "not reset since the reader started";
    EXPECT_FALSE(vqemu::readerState().cpuSeats[0].powered);
    ASSERT_EQ(reset(h).status, VQ_OK);
    EXPECT_TRUE(vqemu::readerState().cpuSeats[0].powered);
    const auto first = challenge(h);
    EXPECT_EQ(first.first, VQ_OK);
    EXPECT_EQ(first.second.size(), 20u);
    EXPECT_EQ(first.second.substr(16), "9000");
    EXPECT_NE(challenge(h).second, first.second) << "a new challenge each time";

    ASSERT_EQ(vq_cpudown(h), VQ_OK);
    EXPECT_FALSE(vqemu::readerState().cpuSeats[0].powered);
    EXPECT_EQ(challenge(h).first, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_cpudown(h), VQ_OK) << "powering down an unpowered card changes nothing";
    ASSERT_EQ(reset(h).status, VQ_OK);
    EXPECT_EQ(challenge(h).first, VQ_OK);

    // Each seat has its own card and power: the SAM is still off, the contact card on.
    ASSERT_EQ(vq_setcpu(h, 0x0E), VQ_OK);
    EXPECT_EQ(challenge(h).first, VQ_ERR_NOT_SELECTED);
    ASSERT_EQ(vq_setcpu(h, 0x0C), VQ_OK);
    EXPECT_EQ(challenge(h).first, VQ_OK);

    // Switching the reader off and on powers every card down.
    vqemu::powerCycle();
    EXPECT_EQ(challenge(h).first, VQ_ERR_NOT_SELECTED);
    EXPECT_EQ(vq_cpudown(h + 1000), VQ_ERR_HANDLE);
}

TEST_F(EmulatorTest, CpuParametersAreStoredPerSeat) {
    for (const auto& s : vqemu::readerState().cpuSeats) {
        EXPECT_EQ(s.protocol, 0);
        EXPECT_EQ(s.time, 92);
    }
    ASSERT_EQ(vq_setcpupara(h, 0x0E, 1, 17), VQ_OK);
    ASSERT_EQ(vq_setcpupara(h, 0x0C, 255, 0), VQ_OK);
    const auto seats = vqemu::readerState().cpuSeats;
    EXPECT_EQ(seats[0].protocol, 255);
    EXPECT_EQ(seats[0].time, 0);
    EXPECT_EQ(seats[1].protocol, 0) << "SAM 1 untouched";
    EXPECT_EQ(seats[1].time, 92);
    EXPECT_EQ(seats[2].protocol, 1);
    EXPECT_EQ(seats[2].time, 17);
    EXPECT_EQ(vqemu::readerState().cpuSeat, 0x0C) << "storing parameters chooses no seat";

    EXPECT_EQ(vq_setcpupara(h, 0x0B, 1, 1), VQ_ERR_ARG);
    EXPECT_EQ(vq_setcpupara(h, 0x10, 1, 1), VQ_ERR_ARG);
    EXPECT_EQ(vqemu::readerState().cpuSeats[3].protocol, 0);
    const std::vector<std::string> logged = {std::to_string(h), "14", "1", "17"};
    EXPECT_EQ(vqemu::callLog().at(0).args, logged);
}

} // namespace
