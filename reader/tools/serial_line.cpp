/*
 * Provides the emulator's serial line in one of two ways, both driven through a SerialPort. It is
 * either a new pseudo-terminal, whose slave path other programs open, or an existing device. Reads
 * pass the current time to the port.
 */
#include "serial_line.h"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vqemu {

std::unique_ptr<SerialLine> SerialLine::openPty(int32_t baud) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return nullptr;
    std::array<char, 128> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name.data(), name.size()) != 0) {
        close(master);
        return nullptr;
    }
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->pty_ = true;
    line->ownBaud_ = baud;
    line->path_ = name.data();
    // The line holds the slave open itself, so the master keeps working while no other program has
    // the slave open.
    line->keepOpen_ = open(line->path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    auto port = vq::SerialPort::adopt(master);
    // The rate set on the master here is the reader's starting rate; later calls to readerBaud()
    // do not change it for a pseudo-terminal.
    if (line->keepOpen_ < 0 || !port || !port->setBaud(baud)) return nullptr;
    line->port_ = std::move(*port);
    return line;
}

std::unique_ptr<SerialLine> SerialLine::openDevice(const std::string& path, int32_t baud) {
    auto port = vq::SerialPort::open(path, baud);
    if (!port) return nullptr;
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->path_ = path;
    line->ownBaud_ = baud;
    line->port_ = std::move(*port);
    return line;
}

SerialLine::~SerialLine() {
    if (keepOpen_ >= 0) close(keepOpen_);
}

std::optional<size_t> SerialLine::read(std::span<uint8_t> into) {
    return port_.read(into, vq::SerialPort::Clock::now());
}

void SerialLine::readerBaud(int32_t baud) {
    ownBaud_ = baud;
    // A pseudo-terminal runs at the rate its other side sets.
    if (!pty_) port_.setBaud(baud);
}

} // namespace vqemu
