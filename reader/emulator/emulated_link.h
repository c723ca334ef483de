// The link to the emulated reader inside this process.
#pragma once

#include "vqproto/link.h"

namespace vqemu {

class EmulatedLink : public vq::Link {
public:
    bool open(int32_t baud) override {
        baud_ = baud;
        return true;
    }
    void close() override {}
    // Answers at once: the reader is in this process.
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

private:
    int32_t baud_ = 0;
};

} // namespace vqemu
