#include "serial_port.h"

// The kernel's own termios: struct termios2 and BOTHER set any rate, where
// the C library's termios knows only the classic list. <termios.h> must not
// be included alongside it.
#include "vqproto/open_failure.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vq {

namespace {

bool getLine(int fd, termios2& t) {
    return ioctl(fd, TCGETS2, &t) == 0;
}

bool setLine(int fd, const termios2& t) {
    return ioctl(fd, TCSETS2, &t) == 0;
}

// 8N1, no flow control, no processing of the bytes in either direction.
void makeRaw(termios2& t) {
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void setRate(termios2& t, int32_t baud) {
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER | BOTHER << IBSHIFT;
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
}

timespec until(SerialPort::Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - SerialPort::Clock::now());
    if (left.count() < 0) left = {};
    return {static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
}

} // namespace

SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SerialPort::~SerialPort() {
    close();
}

std::optional<SerialPort> SerialPort::open(const std::string& path, int32_t baud) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        tellOpenFailure(errno == ENOENT ? std::string("no such device") : std::strerror(errno));
        return std::nullopt;
    }
    SerialPort port(fd);
    // The lock keeps out everyone who asks, root included; TIOCEXCL keeps out
    // other users' programs that do not ask.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        tellOpenFailure("the line is already open");
        return std::nullopt;
    }
    termios2 t{};
    if (!getLine(fd, t)) {
        tellOpenFailure("not a serial line");
        return std::nullopt;
    }
    makeRaw(t);
    setRate(t, baud);
    if (!setLine(fd, t)) {
        tellOpenFailure("the line cannot run at " + std::to_string(baud) + " baud");
        return std::nullopt;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        tellOpenFailure(std::string("the line cannot be had alone: ") + std::strerror(errno));
        return std::nullopt;
    }
    port.flushInput(Clock::now());
    return port;
}

std::optional<SerialPort> SerialPort::adopt(int fd) {
    SerialPort port(fd);
    termios2 t{};
    if (!getLine(fd, t)) return std::nullopt;
    makeRaw(t);
    if (!setLine(fd, t)) return std::nullopt;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return std::nullopt;
    return port;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    // Exclusive mode belongs to the line, not to this descriptor: a
    // pseudo-terminal outlives us and must open again.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::setBaud(int32_t baud) {
    termios2 t{};
    if (!getLine(fd_, t)) return false;
    setRate(t, baud);
    return setLine(fd_, t);
}

int32_t SerialPort::baud() const {
    termios2 t{};
    if (!getLine(fd_, t)) return 0;
    return static_cast<int32_t>(t.c_ospeed);
}

void SerialPort::flushInput(Clock::time_point) {
    ioctl(fd_, TCFLSH, TCIFLUSH);
}

bool SerialPort::write(std::span<const uint8_t> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd p{fd_, POLLOUT, 0};
        timespec wait = until(deadline);
        const int ready = ppoll(&p, 1, &wait, nullptr);
        if (ready < 0 && errno == EINTR) continue; // a signal, say Ctrl+C, is no failure of the line
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

std::optional<size_t> SerialPort::read(std::span<uint8_t> into, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        timespec wait = until(deadline);
        int ready = ppoll(&p, 1, &wait, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::nullopt;
        if (ready == 0) return 0;
        if (!(p.revents & POLLIN)) return std::nullopt; // hung up: the other end is gone
        ssize_t n = ::read(fd_, into.data(), into.size());
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return std::nullopt;
    }
}

} // namespace vq
