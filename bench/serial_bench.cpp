// A whole card read over a pseudo-terminal at 115200 baud against
// vqrf32-emu, as an automatic test reads it: for each sector a card request
// and its authentication, then every block. Reports the time taken beside
// the wire time of the bytes exchanged (10 bits a byte), which the emulator
// keeps to as a real line would. Goals: at most 1.15 x the wire time, and a
// whole S70 in under 1.1 s (its 10680 bytes, sequence numbers included, are
// 927 ms of wire). The S70 is read again with the protocol trace on: goal,
// at most 5 % slower.
#include "card_pass.h"
#include "emu_process.h"
#include "links/serial/serial_link.h"
#include "vqrf32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kBaud = 115200;

std::optional<bench::Pass> measure(common::CardType type, const char* cards, bool traced = false) {
    vqemu::EmuProcess emu({"--pty", "--baud", "115200", "--cards", cards});
    if (!emu.started()) return std::nullopt;
    setenv("VQRF32_COM3", emu.path().c_str(), 1);
    const std::string trace = "/tmp/serial_bench_" + std::to_string(getpid()) + ".pcapng";
    if (traced && vq_trace_start(trace.c_str(), 0) != VQ_OK) return std::nullopt;
    int32_t h = vq_init(2, kBaud);
    std::optional<bench::Pass> pass;
    if (h > 0) pass = bench::medianPass(h, kBaud, type, vq::serialTraffic);
    if (h > 0) vq_exit(h);
    if (traced) {
        vq_trace_stop();
        std::remove(trace.c_str());
    }
    return pass;
}

} // namespace

int main() {
    struct Card {
        const char* name;
        common::CardType type;
        const char* cards;
        double limitSeconds; // 0: none beyond the ratio
    };
    const Card cards[] = {{"MIFARE One", common::CardType::MifareOne, "m1", 0},
                          {"S70", common::CardType::MifareS70, "s70", 1.1}};
    std::printf("%-12s %10s %10s %8s %7s\n", "whole card", "time ms", "wire ms", "bytes", "ratio");
    bool met = true;
    for (const Card& card : cards) {
        auto pass = measure(card.type, card.cards);
        if (!pass) {
            std::printf("%-12s could not be read\n", card.name);
            return 1;
        }
        const double ratio = pass->ratio();
        std::printf("%-12s %10.1f %10.1f %8llu %7.3f\n", card.name, pass->time.count() * 1000,
                    pass->wire().count() * 1000, static_cast<unsigned long long>(pass->bytes), ratio);
        met = met && ratio <= 1.15 && (card.limitSeconds == 0 || pass->time.count() < card.limitSeconds);
    }
    std::printf("goals (at most 1.15 x wire time, S70 under 1.1 s): %s\n", met ? "met" : "missed");

    // Traced and not, one after the other, several times: the median of each.
    std::vector<double> plain, traced;
    for (int i = 0; i < 3; ++i) {
        auto off = measure(common::CardType::MifareS70, "s70");
        auto on = measure(common::CardType::MifareS70, "s70", true);
        if (!off || !on) {
            std::printf("S70 traced could not be read\n");
            return 1;
        }
        plain.push_back(off->time.count());
        traced.push_back(on->time.count());
    }
    std::sort(plain.begin(), plain.end());
    std::sort(traced.begin(), traced.end());
    const double cost = traced[1] / plain[1] - 1;
    std::printf("S70 traced   %10.1f ms, untraced %.1f ms: %+.2f %% (goal at most +5 %%): %s\n",
                traced[1] * 1000, plain[1] * 1000, cost * 100, cost <= 0.05 ? "met" : "missed");
    // A goal missed fails the run, so that make bench means what the documentation says.
    return met && cost <= 0.05 ? 0 : 1;
}
