// A whole card read over a pseudo-terminal at 115200 baud against
// vqrf32-emu, as an automatic test reads it: for each sector a card request
// and its authentication, then every block. Reports the time taken beside
// the wire time of the bytes exchanged (10 bits a byte), which the emulator
// keeps to as a real line would. Goals: at most 1.15 x the wire time, and a
// whole S70 in under a second.
#include "card_pass.h"
#include "emu_process.h"
#include "links/serial/serial_link.h"
#include "vqrf32.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kBaud = 115200;

std::optional<bench::Pass> measure(common::CardType type, const char* cards) {
    vqemu::EmuProcess emu({"--pty", "--baud", "115200", "--cards", cards});
    if (!emu.started()) return std::nullopt;
    setenv("VQRF32_COM3", emu.path().c_str(), 1);
    int32_t h = vq_init(2, kBaud);
    if (h <= 0) return std::nullopt;
    auto pass = bench::medianPass(h, kBaud, type, vq::serialTraffic);
    vq_exit(h);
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
                          {"S70", common::CardType::MifareS70, "s70", 1.0}};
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
    std::printf("goals (at most 1.15 x wire time, S70 under 1 s): %s\n", met ? "met" : "missed");
    return 0;
}
