// vqrf32-emu: the emulated reader on a pseudo-terminal or a serial device.
// `vqrf32-emu --help` says how to use it.
#include "../emulator/emulated_reader.h"
#include "../emulator/field_config.h"
#include "../emulator/request_stream.h"
#include "../links/serial/serial_port.h"
#include "emu_options.h"
#include "line_faults.h"
#include "network_line.h"
#include "serial_line.h"
#include "vpcd_card.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using vq::SerialPort;

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t powerCycleRequested = 0;

void onSignal(int signal) {
    if (signal == SIGUSR1)
        powerCycleRequested = 1;
    else
        stopRequested = 1;
}

// Faults of the card in the field, from standard input: "tear old" and "tear
// new", each with a number N of writes before it (its next block write, or
// the one after N more, takes it out of the field, the block left as it was
// or as written), "stuck N" and "unstuck N" (writes to block N store
// nothing, or do again), "back" (the cards a tear took away laid on the
// reader again). False for another command, or no card to act on.
bool cardFault(vqemu::EmulatedReader& reader, std::string_view command) {
    std::lock_guard lock(reader.mutex);
    vqemu::Field& field = reader.field;
    if (command == "back") {
        const auto away = field.awayIds();
        for (vqemu::CardId id : away)
            field.bringBack(id);
        return !away.empty();
    }
    const auto ids = field.ids();
    vqemu::Card* card = ids.empty() ? nullptr : field.find(ids.front());
    if (command.starts_with("tear ")) {
        // tear old|new [N]: the write after N more
        const auto words = command.substr(5);
        const auto leaves = words.substr(0, words.find(' '));
        int writesBefore = 0;
        if (const auto blank = words.find(' '); blank != std::string_view::npos) {
            const auto number = words.substr(blank + 1);
            const auto [end, ec] =
                std::from_chars(number.data(), number.data() + number.size(), writesBefore);
            if (ec != std::errc() || end != number.data() + number.size() || writesBefore < 0) return false;
        }
        if (!card || (leaves != "old" && leaves != "new")) return false;
        card->tear =
            vqemu::Card::Tear{leaves == "old" ? vqemu::TornBlock::Old : vqemu::TornBlock::New, writesBefore};
        return true;
    }
    for (const std::string_view verb : {std::string_view("stuck "), std::string_view("unstuck ")}) {
        if (!command.starts_with(verb)) continue;
        const auto number = command.substr(verb.size());
        int block = -1;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), block);
        if (!card || ec != std::errc() || end != number.data() + number.size() || block < 0 ||
            block >= card->blockCount())
            return false;
        if (verb == "stuck ")
            card->stuckBlocks.insert(block);
        else
            card->stuckBlocks.erase(block);
        return true;
    }
    return false;
}

void say(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Commands on standard input, one a line. A line is looked at once, as its
// bytes arrive, and kept to kMaxLine characters: no command is that long, and
// an endless line must cost neither memory nor time.
class Commands {
public:
    static constexpr std::size_t kMaxLine = 256;

    // Takes what arrived; calls `run` for each whole line. False at the end of input.
    template <class Run> bool read(Run run) {
        std::array<char, 256> chunk;
        ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        for (char c : std::string_view(chunk.data(), static_cast<size_t>(n))) {
            if (c != '\n') {
                if (pending_.size() < kMaxLine) pending_ += c;
                continue;
            }
            std::string line;
            line.swap(pending_);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) run(line);
        }
        return true;
    }

private:
    std::string pending_;
};

// Signals arrive only while waiting for input (ppoll with `waiting`), so none
// is lost between a check and the wait.
void catchSignals(sigset_t& waiting) {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGHUP}) {
        sigaddset(&blocked, s);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigaction(s, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
}

// ---- A card in a PC/SC reader, through vsmartcard's vpcd ----
//
// Every message either way is a two-byte big-endian length and a payload. A
// one-byte message from vpcd is a control code (00 power off, 01 power on,
// 02 reset, 04 the answer to reset, the only one answered); anything longer
// is an APDU, answered with the response and status word.

int connectTo(const std::string& hostPort) {
    const auto colon = hostPort.rfind(':');
    const std::string host = hostPort.substr(0, colon), port = hostPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// Exactly n bytes, or false when the connection ended.
bool readAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        // vpcd writes length and payload apart: without a quick ACK each
        // exchange would wait for the delayed one.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool sendMessage(int fd, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out{static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

int serveVpcd(vqemu::EmulatedReader& reader, const std::string& hostPort) {
    sigset_t waiting;
    catchSignals(waiting);
    // pcscd may still be starting: try for a while.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0 && !stopRequested; ++attempt) {
        fd = connectTo(hostPort);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd < 0) {
        std::fprintf(stderr, "vqrf32-emu: cannot connect to vpcd at %s\n", hostPort.c_str());
        return 1;
    }
    vqemu::VpcdCard card(reader.field);
    card.reset();
    say(hostPort);

    Commands commands;
    bool stdinOpen = true, silent = false, vanish = false;
    while (!stopRequested) {
        pollfd fds[] = {{fd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (ppoll(fds, 2, nullptr, &waiting) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bool removed = false;
        if (fds[1].revents) {
            stdinOpen = commands.read([&](const std::string& command) {
                const bool known =
                    command == "silent" || command == "answer" || command == "vanish" || command == "remove";
                if (command == "silent") silent = true;
                if (command == "answer") silent = false;
                if (command == "vanish") vanish = true;
                say((known ? "ok " : "unknown ") + command);
                if (command == "remove") removed = true;
            });
        }
        if (removed) break;
        if (!fds[0].revents) continue;
        std::array<uint8_t, 2> length;
        if (!readAll(fd, length.data(), length.size())) break; // vpcd went away
        std::vector<uint8_t> message(static_cast<size_t>(length[0] << 8 | length[1]));
        if (!readAll(fd, message.data(), message.size())) break;
        if (vanish) break; // taken out in the middle of a command
        if (silent) continue;
        if (message.size() == 1) {
            switch (message[0]) {
            case 0x00:
                card.powerOff();
                break;
            case 0x01:
            case 0x02:
                card.reset();
                break;
            case 0x04:
                if (!sendMessage(fd, card.atr())) stopRequested = 1;
                break;
            default:
                break;
            }
            continue;
        }
        if (!sendMessage(fd, card.apdu(message))) break;
    }
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = vqemu::parseEmuOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "vqrf32-emu: %s\nTry vqrf32-emu --help.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(vqemu::kEmuUsage, stdout);
        return 0;
    }

    vqemu::EmulatedReader reader;
    if (options->cards) {
        reader.loadConfig(*options->cards, error);
    } else {
        error = reader.fieldConfigErrors;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "vqrf32-emu: cards that cannot be used:\n%s", error.c_str());
        return 2;
    }
    if (!options->vpcd.empty()) return serveVpcd(reader, options->vpcd);
    reader.setAddress(options->address);
    reader.generation = options->generation;
    reader.listenAt(options->baud);
    int32_t ownBaud = options->baud;

    std::unique_ptr<vqemu::EmuLine> line;
    std::string where;
    if (!options->server.empty()) {
        line = vqemu::NetworkLine::listen(options->server, options->rfc2217, ownBaud);
        where = options->server;
    } else if (options->device.empty()) {
        line = vqemu::SerialLine::openPty(ownBaud);
        where = "a pseudo-terminal";
    } else {
        line = vqemu::SerialLine::openDevice(options->device, ownBaud);
        where = options->device;
    }
    if (!line) {
        std::fprintf(stderr, "vqrf32-emu: cannot open %s\n", where.c_str());
        return 1;
    }

    sigset_t waiting;
    catchSignals(waiting);
    say(line->name());

    vqemu::RequestStream requests(reader);
    vqemu::LineFaults faults;
    Commands commands;
    bool stdinOpen = true;
    // The first byte of the request being heard, while one is.
    SerialPort::Clock::time_point arrival{};
    bool hearing = false;

    const auto powerCycle = [&] {
        reader.powerCycle();
        ownBaud = reader.state().baud;
        line->readerBaud(ownBaud);
    };

    while (!stopRequested) {
        if (powerCycleRequested) {
            powerCycleRequested = 0;
            powerCycle();
        }
        pollfd fds[] = {{line->fd(), POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        int ready = ppoll(fds, 2, nullptr, &waiting);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) {
            // A signal sent before the command is taken first: let it in, then act on it.
            const timespec now{};
            ppoll(nullptr, 0, &now, &waiting);
            if (powerCycleRequested) {
                powerCycleRequested = 0;
                powerCycle();
            }
            stdinOpen = commands.read([&](const std::string& command) {
                bool known = command == "power" || faults.command(command) || cardFault(reader, command);
                if (command == "power") powerCycle();
                if (command == "hangup") known = line->hangUp();
                say((known ? "ok " : "unknown ") + command);
            });
        }
        if (!fds[0].revents) continue;

        std::array<uint8_t, 4096> bytes;
        auto n = line->read(bytes);
        if (!n) break; // the line is gone
        if (*n == 0) continue;
        const auto now = SerialPort::Clock::now();
        // A request comes in one burst; bytes long before it were noise.
        if (!hearing || now - arrival > std::chrono::milliseconds(100)) arrival = now;
        hearing = true;
        const int32_t lineBaud = line->baud();
        auto exchanges = requests.feed(std::span(bytes).first(*n), lineBaud);
        for (auto& exchange : exchanges) {
            if (faults.vanishes()) _exit(0); // unplugged in the middle of an operation
            auto out = faults.shape(std::move(exchange.answer));
            // Not before request and answer could have crossed a line at this rate.
            const auto done =
                arrival + vq::wireTime(exchange.requestSize + out.size(), lineBaud) + faults.lateness();
            std::this_thread::sleep_until(done);
            if (!out.empty()) line->write(out);
            arrival = done;
        }
        if (!exchanges.empty()) hearing = false;
    }
    return 0;
}
