// Which device a port opens. The environment may point any port at another
// device (a USB-serial adapter, a pseudo-terminal of vqrf32-emu):
//   COM1-COM20 (ports 0-19)  VQRF32_COM1 ... VQRF32_COM20, else /dev/ttyS0 ... /dev/ttyS19
//   USB (port 100)           VQRF32_USB names a serial device, or a PC/SC reader as pcsc:NAME;
//                            unset or empty: the emulated reader
// Read at every open, so a program may change them between opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vq {

std::string comDevice(int16_t port);
std::optional<std::string> usbDevice();

} // namespace vq
