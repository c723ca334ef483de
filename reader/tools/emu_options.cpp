#include "emu_options.h"

#include "vqproto/argument_checks.h"

#include <charconv>
#include <string_view>

namespace vqemu {

const char kEmuUsage[] =
    R"(Usage: vqrf32-emu [--pty | --device PATH | --tcp HOST:PORT | --rfc2217 HOST:PORT]
                  [--baud RATE] [--address N] [--generation N] [--cards LIST]
       vqrf32-emu --vpcd HOST:PORT [--cards LIST]

The emulated reader of libvqrf32 on a serial line, for the library and the
program to open like a reader on a COM port.

  --pty            a new pseudo-terminal (the default); its path, for example
                   /dev/pts/5, is printed on the first line of standard output
  --device PATH    a serial device instead (the path is printed all the same)
  --tcp HOST:PORT  the reader behind a serial device server, as raw TCP: one
                   client at a time gets the bytes of the line, which runs at
                   the reader's rate. Port 0 takes a free port; the address
                   listened at is printed on the first line (127.0.0.1:40123).
                   The library reaches it as tcp:HOST:PORT
  --rfc2217 HOST:PORT
                   the same with Telnet and the COM-PORT-OPTION of RFC 2217:
                   the client sets the line's rate, the reader answers only
                   at its own. The library reaches it as rfc2217:HOST:PORT
  --baud RATE      the reader's rate: 1200, 2400, 4800, 9600, 14400, 19200,
                   28800, 38400, 57600 or 115200 (default 115200). It answers
                   only frames sent at this rate (on a pseudo-terminal, the
                   rate the other side set), and no faster than a line at it:
                   an answer is complete no sooner than request and answer
                   could have crossed at 10 bits a byte
  --address N      its RS-485 address, 0-254 (default 1); 255 reaches it too
  --generation N   the protocol generation it speaks: 2 (the default), whose
                   answers repeat each request's sequence number, or 1, a
                   reader of the first generation: no sequence numbers, and
                   silent on a frame that carries one
  --cards LIST     the cards in its field and seats, as VQRF32_EMU_CARDS:
                   m1,s70:0A1B2C3D,m1:@card.bin,typeb,sam2:empty (empty: no
                   card in the field; without the option: VQRF32_EMU_CARDS,
                   or one m1 card). The image of an m1, s70 or fm11rf32
                   card is raw bytes (.mfd, .bin or any other name), one
                   block a line (.eml) or a taplab-dump JSON image (.json);
                   that of an ultralight, shc1102 or fm11rf005 card is 64
                   raw bytes
  --vpcd HOST:PORT  no reader on a line: the first card of the field as a card
                   in a PC/SC contactless reader, through vsmartcard's vpcd
                   driver listening at HOST:PORT (pcscd's first virtual slot
                   is 127.0.0.1:35963). It answers the card-access commands
                   of class FF (GET DATA, LOAD KEYS, GENERAL AUTHENTICATE,
                   READ BINARY, UPDATE BINARY, the value-block commands FF B1
                   and FF D7); a CPU card takes every other APDU. HOST:PORT is
                   printed on the first line once connected; ending the
                   program takes the card out of the reader
  --help           this text

Signals: SIGUSR1 switches the reader off and on (a rate set with
vq_changebaud_485 takes effect then); SIGINT and SIGTERM end it.

Standard input takes one command a line, each acknowledged on standard output
with "ok COMMAND" (or "unknown COMMAND"):
  corrupt    the next answer arrives with a bad crc
  truncate   the next answer arrives cut short (its first half)
  drop       the next answer is lost (the reader still acts)
  noise      stray bytes arrive before the next answer
  silent     no answer until "answer"
  answer     answers again
  vanish     the program ends as soon as the next request arrives, unanswered
  late MS    the next answer goes on the line MS milliseconds late (0-60000);
             requests that come meanwhile are answered after it, in order
  hangup     (--tcp, --rfc2217) the client's connection ends now, as a
             dropped link; the next client is taken as usual
  power      as SIGUSR1
  tear old [N]  the next block write of the card in the field (or the one
             after N more) takes it out of the field halfway, the block left
             as it was (tear new: as the write makes it); the write gets
             status 1, no card
  back       the cards a tear took away laid on the reader again, memory kept
  stuck N    writes to block N of the card in the field are acknowledged and
             store nothing, as a worn cell (unstuck N mends it)

With --vpcd, standard input takes: silent (no answer until "answer"),
answer, vanish (the card leaves at the next command, unanswered), and
remove (the card leaves now).

Examples, with the program's COM3 on it:
  vqrf32-emu --pty --baud 115200 --cards m1,s70 --address 1
  VQRF32_COM3=/dev/pts/5 taplab
  vqrf32-emu --rfc2217 127.0.0.1:4001 --cards s70
  VQRF32_COM3=rfc2217:127.0.0.1:4001 taplab
)";

namespace {

template <class T> bool number(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// HOST:PORT; port 0 (any free port) only where we listen.
bool hostAndPort(std::string_view text, bool anyPort) {
    const auto colon = text.rfind(':');
    unsigned port = 0;
    return colon != std::string_view::npos && colon != 0 && number(text.substr(colon + 1), port) &&
           (port != 0 || anyPort) && port <= 65535;
}

} // namespace

std::optional<EmuOptions> parseEmuOptions(int argc, char** argv, std::string& error) {
    EmuOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto take = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--pty") {
            o.device.clear();
            o.server.clear();
        } else if (arg == "--device") {
            if (!take()) return std::nullopt;
            o.device = value;
            o.server.clear();
        } else if (arg == "--tcp" || arg == "--rfc2217") {
            if (!take()) return std::nullopt;
            if (!hostAndPort(value, true)) {
                error = "not HOST:PORT: " + std::string(value);
                return std::nullopt;
            }
            o.server = value;
            o.rfc2217 = arg == "--rfc2217";
            o.device.clear();
        } else if (arg == "--baud") {
            if (!take()) return std::nullopt;
            if (!number(value, o.baud) || !vq::validBaud(o.baud)) {
                error = "not a baud rate of the reader: " + std::string(value);
                return std::nullopt;
            }
        } else if (arg == "--address") {
            if (!take()) return std::nullopt;
            unsigned a = 0;
            if (!number(value, a) || a > 255 || !vq::validReaderAddress(static_cast<uint8_t>(a))) {
                error = "not an address a reader can have (0-254): " + std::string(value);
                return std::nullopt;
            }
            o.address = static_cast<uint8_t>(a);
        } else if (arg == "--generation") {
            if (!take()) return std::nullopt;
            if (value != "1" && value != "2") {
                error = "not a protocol generation the reader can speak (1 or 2): " + std::string(value);
                return std::nullopt;
            }
            o.generation = static_cast<uint8_t>(value[0] - '0');
        } else if (arg == "--vpcd") {
            if (!take()) return std::nullopt;
            if (!hostAndPort(value, false)) {
                error = "not HOST:PORT: " + std::string(value);
                return std::nullopt;
            }
            o.vpcd = value;
        } else if (arg == "--cards") {
            if (!take()) return std::nullopt;
            o.cards = std::string(value);
        } else {
            error = "unknown option: " + std::string(argv[i]);
            return std::nullopt;
        }
    }
    return o;
}

} // namespace vqemu
