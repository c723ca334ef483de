// The baud rates a reader can be opened at, in the order of the baud lists.
#pragma once

#include <array>
#include <cstdint>

namespace app {

inline constexpr std::array<std::int32_t, 10> kBaudRates{1200,  2400,  4800,  9600,  14400,
                                                         19200, 28800, 38400, 57600, 115200};

// The rate of a list index; an index off the list counts as the first entry.
constexpr std::int32_t baudRate(int index) {
    return index >= 0 && index < static_cast<int>(kBaudRates.size())
               ? kBaudRates[static_cast<std::size_t>(index)]
               : kBaudRates.front();
}

} // namespace app
