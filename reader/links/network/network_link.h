// The links to a reader behind a serial device server:
//
//   tcp:HOST:PORT      raw TCP: the bytes of the line; the server holds the
//                      line's settings, the baud rate given to vq_init only
//                      times the exchanges
//   rfc2217:HOST:PORT  Telnet with the COM-PORT-OPTION of RFC 2217: each
//                      connection first sets the server's line to the baud
//                      rate, 8N1, no flow control, as a local line is set
//
// The connection is made when the link opens. One that drops fails the
// exchange it drops in (and every one while the server stays away); the next
// exchange connects again.
#pragma once

#include "../stream/frame_exchange.h"
#include "com_port_client.h"
#include "host_port.h"
#include "tcp_connection.h"
#include "vqproto/link.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace vq {

// What a network adds to an exchange's time-out, and to connecting: the way
// to the server and back, and the server's own handling.
inline constexpr std::chrono::milliseconds kNetworkAllowance{300};

class NetworkLink : public Link {
public:
    enum class Mode { Raw, Rfc2217 };

    NetworkLink(Mode mode, HostPort server) : mode_(mode), server_(std::move(server)) {}

    // Connects (and sets the line) within timeout() plus the allowance;
    // false when the server refuses, cannot be reached or does not agree.
    bool open(int32_t baud) override;
    void close() override;
    // Within exchangeTimeout() at the baud rate, plus the allowance.
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

private:
    bool connect();

    Mode mode_;
    HostPort server_;
    int32_t baud_ = 0;
    TcpConnection tcp_;
    std::optional<ComPortClient> telnet_;
};

// The link table's rows; null when what follows the prefix is not HOST:PORT.
std::unique_ptr<Link> makeTcpLink(std::string_view hostPort);
std::unique_ptr<Link> makeRfc2217Link(std::string_view hostPort);

// Bytes of frames written and read by every network link of the process so
// far (Telnet's own commands and escapes not counted).
LinkTraffic networkTraffic();

} // namespace vq
