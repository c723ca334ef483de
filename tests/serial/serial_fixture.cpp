#include "serial_fixture.h"

#include "vqemu/control.h"

#include <cstdlib>

void SerialTest::TearDown() {
    vqemu::reset(); // closes every handle before its emulator goes
    emulators_.clear();
    for (auto& name : variables_)
        unsetenv(name.c_str());
}

vqemu::EmuProcess& SerialTest::start(int16_t port, const std::vector<std::string>& options) {
    auto& emu = *emulators_.emplace_back(std::make_unique<vqemu::EmuProcess>(options));
    EXPECT_TRUE(emu.started());
    const std::string name = "VQRF32_COM" + std::to_string(port + 1);
    setenv(name.c_str(), emu.path().c_str(), 1);
    variables_.push_back(name);
    return emu;
}
