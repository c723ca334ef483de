#include "link_factory.h"

#include "vqrf32.h"

namespace vq {

LinkFactory::LinkFactory() {
    registerBuiltInBackends(*this);
}

LinkFactory& LinkFactory::instance() {
    static LinkFactory factory;
    return factory;
}

std::optional<Transport> LinkFactory::transportOf(int16_t port) {
    if (port == VQRF32_USB) return Transport::Usb;
    if (port >= 0 && port <= 19) return Transport::Serial;
    return std::nullopt;
}

Backend LinkFactory::setBackend(Transport transport, Backend backend) {
    std::lock_guard lock(mutex_);
    Backend& slot = transport == Transport::Usb ? usb_ : serial_;
    std::swap(slot, backend);
    return backend;
}

std::unique_ptr<Link> LinkFactory::make(int16_t port) {
    auto transport = transportOf(port);
    if (!transport) return nullptr;
    Backend backend;
    {
        std::lock_guard lock(mutex_);
        backend = *transport == Transport::Usb ? usb_ : serial_;
    }
    return backend ? backend(port) : nullptr;
}

} // namespace vq
