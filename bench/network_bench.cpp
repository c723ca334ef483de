// A whole S70 read through a serial device server on loopback: ser2net with
// RFC 2217 in front of a vqrf32-emu pseudo-terminal at 115200 baud, the
// library's rfc2217: link setting the line. For comparison, the same through
// vqrf32-emu --rfc2217 (no ser2net, no pseudo-terminal) and over raw TCP.
// Reports the time beside the wire time of the bytes of the frames (10 bits
// a byte). Goal: ser2net with RFC 2217 at most 1.2 x the wire time.
#include "card_pass.h"
#include "emu_process.h"
#include "links/network/network_link.h"
#include "ser2net_process.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t kBaud = 115200;

enum class Way { Ser2netRfc2217, Ser2netRaw, EmuRfc2217 };

std::optional<bench::Pass> measure(Way way, std::string& error) {
    using vqemu::Ser2netProcess;
    std::unique_ptr<vqemu::EmuProcess> emu;
    std::unique_ptr<Ser2netProcess> server;
    std::string device;
    if (way == Way::EmuRfc2217) {
        emu = std::make_unique<vqemu::EmuProcess>(
            std::vector<std::string>{"--rfc2217", "127.0.0.1:0", "--baud", "115200", "--cards", "s70"});
        device = "rfc2217:" + emu->path();
    } else {
        emu = std::make_unique<vqemu::EmuProcess>(
            std::vector<std::string>{"--pty", "--baud", "115200", "--cards", "s70"});
        if (!emu->started()) return std::nullopt;
        server = std::make_unique<Ser2netProcess>(
            emu->path(), Ser2netProcess::freePort(),
            way == Way::Ser2netRaw ? Ser2netProcess::Mode::Raw : Ser2netProcess::Mode::Rfc2217, kBaud);
        if (!server->started()) {
            error = server->error();
            return std::nullopt;
        }
        device = server->deviceString();
    }
    if (!emu->started()) return std::nullopt;
    setenv("VQRF32_COM3", device.c_str(), 1);
    const int32_t h = vq_init(2, kBaud);
    if (h <= 0) return std::nullopt;
    auto pass = bench::medianPass(h, kBaud, common::CardType::MifareS70, vq::networkTraffic);
    vq_exit(h);
    return pass;
}

} // namespace

int main() {
    struct Row {
        const char* name;
        Way way;
        double goal; // 0: none
    };
    const Row rows[] = {{"ser2net RFC 2217", Way::Ser2netRfc2217, 1.2},
                        {"ser2net raw TCP", Way::Ser2netRaw, 0},
                        {"vqrf32-emu --rfc2217", Way::EmuRfc2217, 0}};
    std::printf("%-22s %10s %10s %8s %7s\n", "whole S70", "time ms", "wire ms", "bytes", "ratio");
    bool met = true;
    for (const Row& row : rows) {
        std::string error;
        auto pass = measure(row.way, error);
        if (!pass) {
            std::printf("%-22s could not be read %s\n", row.name, error.c_str());
            return 1;
        }
        std::printf("%-22s %10.1f %10.1f %8llu %7.3f\n", row.name, pass->time.count() * 1000,
                    pass->wire().count() * 1000, static_cast<unsigned long long>(pass->bytes), pass->ratio());
        met = met && (row.goal == 0 || pass->ratio() <= row.goal);
    }
    std::printf("goal (ser2net RFC 2217 at most 1.2 x wire time): %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
