// The baud rates a reader talks at, in the order the program's lists show
// them: the library accepts these and no others.
#pragma once

#include <array>
#include <cstdint>

namespace common {

inline constexpr std::array<std::int32_t, 10> kBaudRates{1200,  2400,  4800,  9600,  14400,
                                                         19200, 28800, 38400, 57600, 115200};

} // namespace common
