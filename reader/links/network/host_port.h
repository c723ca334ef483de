// HOST:PORT as a device string gives it after its prefix: a name or an IPv4
// address, or an IPv6 address in brackets ([::1]:4001), and a port 1-65535.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

struct HostPort {
    std::string host;
    uint16_t port = 0;
};

// Nothing for text that is not HOST:PORT.
std::optional<HostPort> parseHostPort(std::string_view text);

} // namespace vq
