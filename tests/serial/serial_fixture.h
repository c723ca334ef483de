// End to end over a pseudo-terminal: the library's serial link against
// vqrf32-emu, started by the test and ended by it, whatever the outcome.
#pragma once

#include "emu_process.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SerialTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts an emulator with these options and points COM<port + 1> at it.
    vqemu::EmuProcess& start(int16_t port, const std::vector<std::string>& options);

    static constexpr int16_t kCom3 = 2;
    static constexpr int16_t kCom4 = 3;

private:
    std::vector<std::unique_ptr<vqemu::EmuProcess>> emulators_;
    std::vector<std::string> variables_;
};

// How long a call took.
template <class F> std::chrono::milliseconds timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
