#include "emulated_link.h"

#include "emulated_reader.h"

namespace vqemu {

std::vector<uint8_t> EmulatedLink::exchange(std::span<const uint8_t> request) {
    return emulatedReader().receive(request, baud_);
}

} // namespace vqemu
