#include "emulator_fixture.h"

void EmulatorTest::SetUp() {
    vqemu::reset();
    vqemu::setCallLogging(true);
    vqemu::clearField();
    card = vqemu::placeCard(vqemu::CardKind::MifareOne);
    h = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(h, 0);
    vqemu::clearCallLog();
}

void EmulatorTest::TearDown() {
    vqemu::setCallLogging(false);
    vqemu::reset();
}

void EmulatorTest::selectAndAuth(int sector) {
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, static_cast<uint8_t>(sector)), VQ_OK);
}

std::vector<std::string> EmulatorTest::loggedOperations() {
    std::vector<std::string> ops;
    for (auto& r : vqemu::callLog())
        ops.push_back(r.operation);
    return ops;
}
