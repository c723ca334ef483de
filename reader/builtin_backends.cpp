// The backends this library is built with. Compiled into the libraries
// themselves, where the core and the emulator meet: the core names no
// emulator, and the emulator no link of the core.
#include "core/link_factory.h"
#include "core/link_table.h"
#include "core/port_devices.h"
#include "emulator/emulated_link.h"

namespace vq {

void registerBuiltInBackends(LinkFactory& factory) {
    // USB is the emulated reader unless VQRF32_USB names a device.
    factory.setBackend(PortKind::Usb, [](int16_t) -> std::unique_ptr<Link> {
        if (auto device = usbDevice()) return linkForDevice(*device);
        return std::make_unique<vqemu::EmulatedLink>();
    });
    factory.setBackend(PortKind::Com, [](int16_t port) { return linkForDevice(comDevice(port)); });
}

} // namespace vq
