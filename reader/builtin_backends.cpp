// The backends this library is built with. Compiled into the libraries
// themselves, where the core and the emulator meet: the core names no link.
#include "emulator/emulated_link.h"
#include "src/link_factory.h"

namespace vq {

void registerBuiltInBackends(LinkFactory& factory) {
    factory.setBackend(Transport::Usb, [](int16_t) { return std::make_unique<vqemu::EmulatedLink>(); });
    // Transport::Serial: the serial link registers here once it exists.
}

} // namespace vq
