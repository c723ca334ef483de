// Readers behind serial device servers on 127.0.0.1: ser2net in front of a
// vqrf32-emu pseudo-terminal, or vqrf32-emu serving TCP itself. Every process
// a test starts ends with the test, whatever the outcome.
#pragma once

#include "emu_process.h"
#include "ser2net_process.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Who serves the reader, and how the library reaches it.
enum class Server { Ser2netRaw, Ser2netRfc2217, EmuTcp, EmuRfc2217 };

std::string nameOf(Server s);
bool setsTheLine(Server s); // RFC 2217: the library sets the baud rate
bool isSer2net(Server s);

class NetworkTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the reader (vqrf32-emu with these options, behind ser2net when
    // asked) at the server, and points COM3 at it. `lineBaud` is the rate
    // ser2net's line starts at.
    void serve(Server server, const std::vector<std::string>& options, int32_t lineBaud = 115200);
    // ser2net stopped, and started again at the same port.
    void stopSer2net();
    void startSer2net();

    vqemu::EmuProcess& emulator() { return *emulator_; }
    const std::string& device() const { return device_; }

    static constexpr int16_t kCom3 = 2;

private:
    std::unique_ptr<vqemu::EmuProcess> emulator_;
    std::unique_ptr<vqemu::Ser2netProcess> ser2net_;
    Server server_ = Server::EmuTcp;
    uint16_t port_ = 0;
    int32_t lineBaud_ = 115200;
    std::string device_;
};

// A listening socket on 127.0.0.1 at a free port, for a test's own server:
// the descriptor (negative when none could be made) and its port.
struct LoopbackListener {
    int fd = -1;
    uint16_t port = 0;
};
LoopbackListener listenOnLoopback();

template <class F> std::chrono::milliseconds timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
