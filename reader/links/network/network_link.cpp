#include "network_link.h"

#include "vqproto/open_failure.h"

namespace vq {

namespace {

TrafficCounter traffic;

std::unique_ptr<Link> makeLink(NetworkLink::Mode mode, std::string_view hostPort) {
    auto server = parseHostPort(hostPort);
    if (!server) {
        tellOpenFailure("not HOST:PORT (a host name, an IPv4 address or an [IPv6] one, and a port 1-65535)");
        return nullptr;
    }
    return std::make_unique<NetworkLink>(mode, std::move(*server));
}

} // namespace

std::unique_ptr<Link> makeTcpLink(std::string_view hostPort) {
    return makeLink(NetworkLink::Mode::Raw, hostPort);
}

std::unique_ptr<Link> makeRfc2217Link(std::string_view hostPort) {
    return makeLink(NetworkLink::Mode::Rfc2217, hostPort);
}

LinkTraffic networkTraffic() {
    return traffic.total();
}

bool NetworkLink::connect() {
    const auto deadline = ByteStream::Clock::now() + timeout() + kNetworkAllowance;
    telnet_.reset();
    if (!tcp_.connect(server_, deadline)) return false;
    if (mode_ == Mode::Rfc2217) {
        telnet_.emplace(tcp_); // a new connection negotiates afresh
        if (!telnet_->setLine(baud_, deadline)) {
            tcp_.close();
            return false;
        }
    }
    return true;
}

bool NetworkLink::open(int32_t baud) {
    baud_ = baud;
    return connect();
}

void NetworkLink::close() {
    telnet_.reset();
    tcp_.close();
}

std::vector<uint8_t> NetworkLink::exchange(std::span<const uint8_t> request) {
    if (!tcp_.isOpen() && !connect()) return {};
    const auto deadline =
        ByteStream::Clock::now() + exchangeTimeout(request, baud_, timeout()) + kNetworkAllowance;
    ByteStream& stream = telnet_ ? static_cast<ByteStream&>(*telnet_) : tcp_;
    return exchangeFrame(stream, request, deadline, traffic, tap());
}

} // namespace vq
