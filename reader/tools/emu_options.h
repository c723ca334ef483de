// The command line of vqrf32-emu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vqemu {

struct EmuOptions {
    std::string device;               // empty: a new pseudo-terminal
    std::string server;               // HOST:PORT to serve the line at over TCP instead (--tcp, --rfc2217)
    bool rfc2217 = false;             // the server speaks RFC 2217
    int32_t baud = 115200;            // the reader's own rate
    uint8_t address = 1;              // its RS-485 address
    uint8_t generation = 2;           // the protocol generation it speaks (1: no sequence numbers)
    std::optional<std::string> cards; // VQRF32_EMU_CARDS syntax; unset: the environment's
    std::string vpcd;                 // HOST:PORT of a vpcd reader slot: a card in a PC/SC reader instead
    bool help = false;
};

// Nothing, with the reason in error, when the command line is not usable.
std::optional<EmuOptions> parseEmuOptions(int argc, char** argv, std::string& error);

extern const char kEmuUsage[];

} // namespace vqemu
