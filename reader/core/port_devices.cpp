#include "port_devices.h"

#include <cstdlib>

namespace vq {

namespace {

std::optional<std::string> fromEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

} // namespace

std::string comDevice(int16_t port) {
    return fromEnvironment("VQRF32_COM" + std::to_string(port + 1))
        .value_or("/dev/ttyS" + std::to_string(port));
}

std::optional<std::string> usbDevice() {
    return fromEnvironment("VQRF32_USB");
}

} // namespace vq
