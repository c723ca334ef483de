// Which link a port opens. Each kind of port has a backend that makes its
// links; the library registers the backends it is built with
// (builtin_backends.cpp) and tests may put their own in place.
//
//   port 100 (USB)     PortKind::Usb  the link the device VQRF32_USB names
//                                     (link_table.h), else the emulated reader
//   ports 0-19 (COM)   PortKind::Com  the link the device of the port names
//                                     (port_devices.h, link_table.h)
#pragma once

#include "vqproto/link.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vq {

enum class PortKind { Usb, Com };

// Makes an unopened link for a port of its kind (0-19 for Com).
using Backend = std::function<std::unique_ptr<Link>(int16_t port)>;

class LinkFactory {
public:
    static LinkFactory& instance();

    // The kind of a port number, or nothing for a number that is no port.
    static std::optional<PortKind> kindOf(int16_t port);

    // Puts a backend in place for a kind of port (an empty one removes it)
    // and returns the one it replaces.
    Backend setBackend(PortKind kind, Backend backend);
    // An unopened link for the port, or null when no backend serves it.
    std::unique_ptr<Link> make(int16_t port);

private:
    LinkFactory();
    std::mutex mutex_;
    Backend usb_;
    Backend com_;
};

// Defined where the library is put together: registers the built-in backends.
void registerBuiltInBackends(LinkFactory& factory);

} // namespace vq
