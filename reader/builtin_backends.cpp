// The backends this library is built with. Compiled into the libraries
// themselves, where the core and the emulator meet: the core names no link.
#include "core/link_factory.h"
#include "core/port_devices.h"
#include "emulator/emulated_link.h"
#include "links/pcsc/pcsc_link.h"
#include "links/serial/serial_link.h"

namespace vq {

void registerBuiltInBackends(LinkFactory& factory) {
    // USB is the emulated reader unless VQRF32_USB names a PC/SC reader
    // (pcsc:NAME) or a USB-serial one.
    factory.setBackend(Transport::Usb, [](int16_t) -> std::unique_ptr<Link> {
        if (auto device = usbDevice()) {
            if (auto pattern = pcscPattern(*device)) return std::make_unique<PcscLink>(*pattern);
            return std::make_unique<SerialLink>(*device);
        }
        return std::make_unique<vqemu::EmulatedLink>();
    });
    factory.setBackend(Transport::Serial,
                       [](int16_t port) { return std::make_unique<SerialLink>(comDevice(port)); });
}

} // namespace vq
