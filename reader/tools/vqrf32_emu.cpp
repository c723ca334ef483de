// vqrf32-emu: the emulated reader on a pseudo-terminal or a serial device.
// `vqrf32-emu --help` says how to use it.
#include "../emulator/emulated_reader.h"
#include "../emulator/field_config.h"
#include "../emulator/request_stream.h"
#include "../src/serial_port.h"
#include "emu_options.h"
#include "line_faults.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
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

struct Line {
    SerialPort port;
    std::string path;
    bool pty = false;
    int keepOpen = -1; // our own hold on the terminal side, so the other side may close and reopen
};

std::optional<Line> openPty(int32_t baud) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return std::nullopt;
    std::array<char, 128> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name.data(), name.size()) != 0) {
        close(master);
        return std::nullopt;
    }
    Line line;
    line.pty = true;
    line.path = name.data();
    line.keepOpen = open(line.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    auto port = SerialPort::adopt(master);
    if (line.keepOpen < 0 || !port || !port->setBaud(baud)) {
        if (line.keepOpen >= 0) close(line.keepOpen);
        return std::nullopt;
    }
    line.port = std::move(*port);
    return line;
}

std::optional<Line> openDevice(const std::string& path, int32_t baud) {
    auto port = SerialPort::open(path, baud);
    if (!port) return std::nullopt;
    Line line;
    line.path = path;
    line.port = std::move(*port);
    return line;
}

void say(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Commands on standard input, one a line.
class Commands {
public:
    // Takes what arrived; calls `run` for each whole line. False at the end of input.
    template <class Run> bool read(Run run) {
        std::array<char, 256> chunk;
        ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        pending_.append(chunk.data(), static_cast<size_t>(n));
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) run(line);
        }
        return true;
    }

private:
    std::string pending_;
};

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
    reader.setAddress(options->address);
    reader.listenAt(options->baud);
    int32_t ownBaud = options->baud;

    auto line = options->device.empty() ? openPty(ownBaud) : openDevice(options->device, ownBaud);
    if (!line) {
        std::fprintf(stderr, "vqrf32-emu: cannot open %s\n",
                     options->device.empty() ? "a pseudo-terminal" : options->device.c_str());
        return 1;
    }

    // Signals arrive only while waiting for input, so none is lost between a check and the wait.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGHUP}) {
        sigaddset(&blocked, s);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigaction(s, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    say(line->path);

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
        if (!line->pty) line->port.setBaud(ownBaud);
    };

    while (!stopRequested) {
        if (powerCycleRequested) {
            powerCycleRequested = 0;
            powerCycle();
        }
        pollfd fds[] = {{line->port.fd(), POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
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
                bool known = command == "power" || faults.command(command);
                if (command == "power") powerCycle();
                say((known ? "ok " : "unknown ") + command);
            });
        }
        if (!fds[0].revents) continue;

        std::array<uint8_t, 4096> bytes;
        auto n = line->port.read(bytes, SerialPort::Clock::now());
        if (!n) break; // the line is gone
        if (*n == 0) continue;
        const auto now = SerialPort::Clock::now();
        // A request comes in one burst; bytes long before it were noise.
        if (!hearing || now - arrival > std::chrono::milliseconds(100)) arrival = now;
        hearing = true;
        // On a pseudo-terminal the rate is whatever the other side set.
        const int32_t lineBaud = line->pty ? line->port.baud() : ownBaud;
        auto exchanges = requests.feed(std::span(bytes).first(*n), lineBaud);
        for (auto& exchange : exchanges) {
            if (faults.vanishes()) _exit(0); // unplugged in the middle of an operation
            auto out = faults.shape(std::move(exchange.answer));
            // Not before request and answer could have crossed a line at this rate.
            const auto done = arrival + vq::wireTime(exchange.requestSize + out.size(), lineBaud);
            std::this_thread::sleep_until(done);
            if (!out.empty()) line->port.write(out);
            arrival = done;
        }
        if (!exchanges.empty()) hearing = false;
    }
    if (line->keepOpen >= 0) close(line->keepOpen);
    return 0;
}
