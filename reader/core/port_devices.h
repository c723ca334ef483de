// Which device a port opens, as a device string for the link table
// (link_table.h). The environment may point any port at another device (a
// USB-serial adapter, a pseudo-terminal of vqrf32-emu, pcsc:NAME):
//   COM1-COM20 (ports 0-19)  VQRF32_COM1 ... VQRF32_COM20, else /dev/ttyS0 ... /dev/ttyS19
//   USB (port 100)           VQRF32_USB; unset or empty: none (the emulated reader)
// Read at every open, so a program may change them between opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vq {

std::string comDevice(int16_t port);
std::optional<std::string> usbDevice();

} // namespace vq
