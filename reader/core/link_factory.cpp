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

std::optional<PortKind> LinkFactory::kindOf(int16_t port) {
    if (port == VQRF32_USB) return PortKind::Usb;
    if (port >= 0 && port <= 19) return PortKind::Com;
    return std::nullopt;
}

Backend LinkFactory::setBackend(PortKind kind, Backend backend) {
    std::lock_guard lock(mutex_);
    Backend& slot = kind == PortKind::Usb ? usb_ : com_;
    std::swap(slot, backend);
    return backend;
}

std::unique_ptr<Link> LinkFactory::make(int16_t port) {
    auto kind = kindOf(port);
    if (!kind) return nullptr;
    Backend backend;
    {
        std::lock_guard lock(mutex_);
        backend = *kind == PortKind::Usb ? usb_ : com_;
    }
    return backend ? backend(port) : nullptr;
}

} // namespace vq
