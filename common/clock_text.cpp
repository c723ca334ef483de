#include "common/clock_text.h"

#include <array>

namespace common {

std::string readerClockText(const std::tm& time) {
    std::array<char, 32> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%y0%w%m%d%H%M%S", &time);
    return std::string(text.data(), n);
}

} // namespace common
