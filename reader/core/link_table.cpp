#include "link_table.h"

#include "links/network/network_link.h"
#include "links/pcsc/pcsc_link.h"
#include "links/serial/serial_link.h"
#include "vqproto/open_failure.h"

#include <algorithm>

namespace vq {

namespace {

// A new transport is a folder in links/ and a row here.
constexpr Transport kTransports[] = {
    {"", makeSerialLink},          // a device path: /dev/ttyUSB0, /dev/pts/5
    {"pcsc:", makePcscLink},       // pcsc:NAME
    {"tcp:", makeTcpLink},         // tcp:HOST:PORT, a serial device server's raw TCP port
    {"rfc2217:", makeRfc2217Link}, // rfc2217:HOST:PORT, the same with RFC 2217
};

bool prefixChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

} // namespace

std::span<const Transport> transports() {
    return kTransports;
}

std::string_view prefixOf(std::string_view device) {
    const auto colon = device.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const char first = device[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return {};
    if (!std::all_of(device.begin(), device.begin() + static_cast<std::ptrdiff_t>(colon), prefixChar))
        return {};
    return device.substr(0, colon + 1);
}

std::unique_ptr<Link> linkForDevice(std::string_view device) {
    const std::string_view prefix = prefixOf(device);
    for (const Transport& t : kTransports) {
        if (t.prefix != prefix) continue;
        auto link = t.make(device.substr(prefix.size()));
        if (link) link->setDevice(std::string(device));
        return link;
    }
    std::string known;
    for (const Transport& t : kTransports)
        if (!t.prefix.empty()) known += (known.empty() ? "" : ", ") + std::string(t.prefix);
    tellOpenFailure("no transport has the prefix " + std::string(prefix) + "; the known are " + known +
                    " and device paths");
    return nullptr;
}

} // namespace vq
