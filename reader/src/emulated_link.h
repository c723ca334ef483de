// The link to the emulated reader inside this process.
#pragma once

#include "link.h"

namespace vq {

class EmulatedLink : public Link {
public:
    std::vector<uint8_t> exchange(std::span<const uint8_t> request, int32_t baud) override;
};

} // namespace vq
