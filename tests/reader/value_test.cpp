#include "emulator_fixture.h"

#include <climits>

TEST_F(EmulatorTest, ValueBlockRoundTrip) {
    selectAndAuth(1);
    ASSERT_EQ(vq_initval(h, 5, 1000), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 5, text), VQ_OK);
    EXPECT_STREQ(text, "E803000017FCFFFFE803000005FA05FA"); // standard value format, address 5
    ASSERT_EQ(vq_increment(h, 5, 250), VQ_OK);
    ASSERT_EQ(vq_decrement(h, 5, 1300), VQ_OK);
    int32_t value = 0;
    ASSERT_EQ(vq_readval(h, 5, &value), VQ_OK);
    EXPECT_EQ(value, -50);
    ASSERT_EQ(vq_increment(h, 5, 0), VQ_OK);
    ASSERT_EQ(vq_readval(h, 5, &value), VQ_OK);
    EXPECT_EQ(value, -50);
}

struct ValueFault {
    const char* name;
    const char* block5; // block contents before the operation
    int op;             // 0 read, 1 increment, 2 decrement
    int32_t amount;
    int16_t status;
};

class ValueFaults : public EmulatorTest, public ::testing::WithParamInterface<ValueFault> {};

TEST_P(ValueFaults, AreRefusedAndLeaveTheBlockAlone) {
    const ValueFault& c = GetParam();
    selectAndAuth(1);
    ASSERT_EQ(vq_write_hex(h, 5, c.block5), VQ_OK);
    int32_t value = 0;
    int16_t st = c.op == 0   ? vq_readval(h, 5, &value)
                 : c.op == 1 ? vq_increment(h, 5, c.amount)
                             : vq_decrement(h, 5, c.amount);
    EXPECT_EQ(st, c.status);
    selectAndAuth(1);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 5, text), VQ_OK);
    EXPECT_STREQ(text, c.block5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueFaults,
    ::testing::Values(
        ValueFault{"zeros", "00000000000000000000000000000000", 0, 0, VQ_ERR_NOT_VALUE},
        ValueFault{"inverted copy wrong", "E8030000FFFFFFFFE803000005FA05FA", 0, 0, VQ_ERR_NOT_VALUE},
        ValueFault{"third copy wrong", "E803000017FCFFFFE903000005FA05FA", 1, 1, VQ_ERR_NOT_VALUE},
        ValueFault{"address bytes wrong", "E803000017FCFFFFE803000005FA06FA", 2, 1, VQ_ERR_NOT_VALUE},
        ValueFault{"overflow", "FFFFFF7F00000080FFFFFF7F05FA05FA", 1, 1, VQ_ERR_OVERFLOW},
        ValueFault{"minimum minus one", "00000080FFFFFF7F0000008005FA05FA", 2, 1, VQ_ERR_OVERFLOW},
        ValueFault{"negative amount", "E803000017FCFFFFE803000005FA05FA", 1, -1, VQ_ERR_ARG}),
    [](const auto& param) {
        std::string n = param.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(EmulatorTest, TrailerAndManufacturerBlockAreNoValueBlocks) {
    selectAndAuth(0);
    int32_t value = 0;
    EXPECT_EQ(vq_readval(h, 3, &value), VQ_ERR_NOT_VALUE);
    selectAndAuth(0);
    EXPECT_EQ(vq_initval(h, 0, 5), VQ_ERR_NOT_VALUE);
    selectAndAuth(0);
    EXPECT_EQ(vq_increment(h, 3, 5), VQ_ERR_NOT_VALUE);
    EXPECT_EQ(vqemu::cardBlock(card, 3)->at(6), 0xFF);
}
