// Which link a port opens. Each transport is a backend that makes links;
// the library registers the backends it is built with (builtin_backends.cpp)
// and tests may put their own in place.
//
//   port 100 (USB)     Transport::Usb     the emulated reader, or a serial link
//                                         when VQRF32_USB names a device, or a
//                                         PC/SC reader for pcsc:NAME
//   ports 0-19 (COM)   Transport::Serial  a serial link (port_devices.h)
#pragma once

#include "vqproto/link.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vq {

enum class Transport { Usb, Serial };

// Makes an unopened link for a port of its transport (0-19 for Serial).
using Backend = std::function<std::unique_ptr<Link>(int16_t port)>;

class LinkFactory {
public:
    static LinkFactory& instance();

    // The transport of a port number, or nothing for a number that is no port.
    static std::optional<Transport> transportOf(int16_t port);

    // Puts a backend in place for a transport (an empty one removes it) and
    // returns the one it replaces.
    Backend setBackend(Transport transport, Backend backend);
    // An unopened link for the port, or null when no backend serves it.
    std::unique_ptr<Link> make(int16_t port);

private:
    LinkFactory();
    std::mutex mutex_;
    Backend usb_;
    Backend serial_;
};

// Defined where the library is put together: registers the built-in backends.
void registerBuiltInBackends(LinkFactory& factory);

} // namespace vq
