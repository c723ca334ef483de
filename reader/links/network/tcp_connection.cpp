#include "tcp_connection.h"

#include "vqproto/open_failure.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vq {

namespace {

int millisecondsUntil(ByteStream::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ByteStream::Clock::now()).count();
    // Rounded up, so that a wait never ends just before its deadline.
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

// Why a connection failed, in a user's words.
std::string connectFailure(int error) {
    switch (error) {
    case ECONNREFUSED:
        return "connection refused";
    case ENETUNREACH:
        return "network unreachable";
    case EHOSTUNREACH:
        return "host unreachable";
    case ETIMEDOUT:
        return "no answer to the connection in time";
    default:
        return std::string("cannot connect: ") + std::strerror(error);
    }
}

// One address: a non-blocking connect, waited for until the deadline.
int connectOne(const addrinfo& a, ByteStream::Clock::time_point deadline) {
    int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        tellOpenFailure(std::string("no socket: ") + std::strerror(errno));
        return -1;
    }
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            tellOpenFailure(connectFailure(errno));
            ::close(fd);
            return -1;
        }
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, millisecondsUntil(deadline));
            if (ready < 0 && errno == EINTR) continue;
            int error = 0;
            socklen_t size = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            if (error != 0) {
                tellOpenFailure(connectFailure(error));
                ::close(fd);
                return -1;
            }
            break;
        }
    }
    // A frame is small and waited for: no waiting for more bytes to fill a segment.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

TcpConnection::~TcpConnection() {
    close();
}

bool TcpConnection::connect(const HostPort& to, Clock::time_point deadline) {
    close();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(to.host.c_str(), std::to_string(to.port).c_str(), &hints, &found);
    if (looked != 0) {
        tellOpenFailure(looked == EAI_NONAME ? "no such host"
                                             : std::string("host name: ") + gai_strerror(looked));
        return false;
    }
    for (const addrinfo* a = found; a && fd_ < 0 && Clock::now() < deadline; a = a->ai_next)
        fd_ = connectOne(*a, deadline);
    freeaddrinfo(found);
    if (fd_ < 0) tellOpenFailure(connectFailure(ETIMEDOUT)); // the deadline passed between addresses
    return fd_ >= 0;
}

void TcpConnection::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

std::optional<size_t> TcpConnection::readAvailable(std::span<uint8_t> into) {
    for (;;) {
        if (fd_ < 0) return std::nullopt;
        const ssize_t n = recv(fd_, into.data(), into.size(), MSG_DONTWAIT);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        close(); // the other end closed, or the connection broke
        return std::nullopt;
    }
}

void TcpConnection::flushInput(Clock::time_point deadline) {
    uint8_t stale[512];
    while (readAvailable(stale).value_or(0) > 0 && Clock::now() < deadline) {
    }
}

bool TcpConnection::write(std::span<const uint8_t> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (fd_ < 0) return false;
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes = bytes.subspan(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close();
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP))) {
            close();
            return false;
        }
    }
    return true;
}

std::optional<size_t> TcpConnection::read(std::span<uint8_t> into, Clock::time_point deadline) {
    for (;;) {
        if (Clock::now() >= deadline) return fd_ < 0 ? std::nullopt : std::optional<size_t>(0);
        auto n = readAvailable(into);
        if (!n || *n > 0) return n;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            close();
            return std::nullopt;
        }
        if (ready == 0 && Clock::now() >= deadline) return 0;
    }
}

} // namespace vq
