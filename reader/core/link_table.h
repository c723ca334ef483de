// Which link a device string opens: one row a transport, chosen by the
// prefix the string starts with, the same for every port.
//
//   /dev/ttyUSB0, /dev/pts/5   no prefix: a serial device (links/serial)
//   pcsc:NAME                  a PC/SC reader whose name holds NAME (links/pcsc)
//   tcp:HOST:PORT              a serial device server, raw TCP (links/network)
//   rfc2217:HOST:PORT          a serial device server, RFC 2217 (links/network)
//
// A prefix is a name (letters, digits, '+', '-', '.', starting with a letter)
// and a colon; the rows' prefixes are lower case and match exactly. A string
// with a prefix no row knows opens nothing rather than being tried as a path
// (a relative path that looks like one is written ./name:...).
#pragma once

#include "vqproto/link.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vq {

struct Transport {
    std::string_view prefix; // "pcsc:"; empty for a plain device path
    // An unopened link to what follows the prefix.
    std::unique_ptr<Link> (*make)(std::string_view rest);
};

std::span<const Transport> transports();

// The prefix a device string starts with ("tcp:" for "tcp:host:4001"), or
// an empty view when it has none (a path, even one with colons further on).
std::string_view prefixOf(std::string_view device);

// An unopened link for the device string, or null for a prefix no row knows.
std::unique_ptr<Link> linkForDevice(std::string_view device);

} // namespace vq
