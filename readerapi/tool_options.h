// What the command-line tools take on their command lines to open a reader:
// the port names and the baud rates of the program's port list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace readerapi {

// The rates a reader can be opened at, in the order of the baud lists.
inline constexpr std::array<std::int32_t, 10> kBaudRates{1200,  2400,  4800,  9600,  14400,
                                                         19200, 28800, 38400, 57600, 115200};

// USB (any case) or COM1 to COM20: the library's port number.
std::optional<std::int16_t> portNumber(std::string_view name);
// One of kBaudRates, written in decimal digits alone.
std::optional<std::int32_t> baudRate(std::string_view text);
// "1200, 2400, ... or 115200", for the messages that list them.
std::string baudRatesText();

} // namespace readerapi
