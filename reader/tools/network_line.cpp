/*
 * Serves the emulator's line over TCP. listen() binds the first address that works, and read()
 * does the rest: it accepts a client when there is none and passes its bytes through, or in RFC
 * 2217 mode it decodes telnet, answers negotiations and COM-PORT settings, and hands on only the
 * data. write() escapes data the same way before send(), and any failed send or receive hangs up,
 * so the next read() waits for a new client.
 */
#include "network_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vqemu {

namespace telnet = vq::telnet;

namespace {

// Numeric host and port of a bound address, with an IPv6 host in brackets: ::1 with port 4000
// gives "[::1]:4000". The result is empty if getnameinfo fails.
std::string addressOf(const sockaddr_storage& a) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> port{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host.data(), host.size(), port.data(),
                    port.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    const std::string h = host.data();
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port.data();
}

} // namespace

std::unique_ptr<NetworkLine> NetworkLine::listen(const std::string& hostPort, bool rfc2217, int32_t baud) {
    // Splits at the last colon so an IPv6 host keeps its own colons: "[::1]:0" gives host "::1"
    // and port "0".
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) return nullptr;
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), hostPort.substr(colon + 1).c_str(), &hints, &found) != 0) return nullptr;
    std::unique_ptr<NetworkLine> line(new NetworkLine);
    // Tries each resolved address in turn and keeps the first socket that binds and listens; the
    // others are closed.
    for (addrinfo* a = found; a && line->listener_ < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        int on = 1;
        // Started again at once on the same port, as a restarted server is.
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
            line->listener_ = fd;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (line->listener_ < 0) return nullptr;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(line->listener_, reinterpret_cast<sockaddr*>(&bound), &size);
    line->address_ = addressOf(bound);
    line->rfc2217_ = rfc2217;
    line->ownBaud_ = line->lineBaud_ = baud;
    return line;
}

NetworkLine::~NetworkLine() {
    hangUp();
    if (listener_ >= 0) close(listener_);
}

bool NetworkLine::hangUp() {
    if (client_ < 0) return false;
    close(client_);
    client_ = -1;
    return true;
}

void NetworkLine::accept() {
    // Reached from read() while no client is connected, when the listener is readable; a failed
    // accept leaves the line waiting for the next try.
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
    // Each client starts at the reader's own rate with a fresh decoder and negotiation, so nothing
    // left by the client before carries over.
    lineBaud_ = ownBaud_;
    decoder_ = {};
    if (rfc2217_) {
        // The server asks for the option and for binary data both ways.
        negotiation_ = std::make_unique<telnet::Negotiation>(
            std::initializer_list<uint8_t>{telnet::kBinary},
            std::initializer_list<uint8_t>{telnet::kBinary, telnet::kComPort});
        std::vector<uint8_t> offer;
        negotiation_->appendOffer(offer);
        send(offer);
    }
}

void NetworkLine::send(const std::vector<uint8_t>& bytes) {
    // Loops over partial sends and retries on EINTR. MSG_NOSIGNAL keeps a departed client from
    // raising SIGPIPE, and any other failure hangs up and drops the rest of the bytes.
    for (size_t sent = 0; client_ >= 0 && sent < bytes.size();) {
        const ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            hangUp();
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void NetworkLine::write(std::span<const uint8_t> bytes) {
    if (!rfc2217_) {
        send({bytes.begin(), bytes.end()});
        return;
    }
    std::vector<uint8_t> out;
    telnet::appendEscaped(out, bytes);
    send(out);
}

void NetworkLine::comPort(std::span<const uint8_t> command, std::vector<uint8_t>& reply) {
    if (command.empty()) return;
    const uint8_t code = command[0];
    const auto value = command.subspan(1);
    // The reply carries the command's code plus the server offset, as RFC 2217 answers do.
    // Requests other than the rate get the line's fixed 8N1 values without flow control, whatever
    // the client asked for.
    const uint8_t answer = static_cast<uint8_t>(code + telnet::kServerAnswer);
    switch (code) {
    case telnet::kSetBaudRate:
        // A rate of 0 only asks for the current rate, so it is answered without changing the line.
        if (const uint32_t rate = telnet::value32(value); rate != 0) lineBaud_ = static_cast<int32_t>(rate);
        telnet::appendComPort32(reply, answer, static_cast<uint32_t>(lineBaud_));
        break;
    case telnet::kSetDataSize:
        telnet::appendComPort(reply, answer, 8);
        break;
    case telnet::kSetParity:
        telnet::appendComPort(reply, answer, telnet::kParityNone);
        break;
    case telnet::kSetStopSize:
        telnet::appendComPort(reply, answer, telnet::kOneStopBit);
        break;
    case telnet::kSetControl:
        telnet::appendComPort(reply, answer, telnet::kNoFlowControl);
        break;
    default:
        break; // line and modem state: nothing to tell on a line that has none
    }
}

std::optional<size_t> NetworkLine::read(std::span<uint8_t> into) {
    if (client_ < 0) {
        accept();
        return 0;
    }
    std::array<uint8_t, 4096> raw;
    // Decoded data is never longer than what arrived, so all of it fits.
    ssize_t n = ::recv(client_, raw.data(), std::min(raw.size(), into.size()), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n <= 0) {
        hangUp(); // the client left; the next one may come
        return 0;
    }
    const auto got = std::span(raw).first(static_cast<size_t>(n));
    if (!rfc2217_) {
        std::copy(got.begin(), got.end(), into.begin());
        return got.size();
    }
    std::vector<uint8_t> data;
    std::vector<telnet::Command> commands;
    decoder_.feed(got, data, commands);
    std::vector<uint8_t> reply;
    // COM-PORT subnegotiations set the line, other subnegotiations are dropped, and every other
    // telnet command goes to the option negotiation. All answers leave in one send before the data
    // is handed on.
    for (const auto& c : commands) {
        if (c.verb == telnet::kSb && c.option == telnet::kComPort)
            comPort(c.payload, reply);
        else if (c.verb != telnet::kSb)
            negotiation_->take(c, reply);
    }
    send(reply);
    std::copy(data.begin(), data.end(), into.begin());
    return data.size();
}

} // namespace vqemu
