#include "emulated_link.h"

#include "../emulator/emulated_reader.h"

namespace vq {

std::vector<uint8_t> EmulatedLink::exchange(std::span<const uint8_t> request, int32_t baud) {
    return vqemu::emulatedReader().receive(request, baud);
}

} // namespace vq
