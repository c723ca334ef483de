// What the command-line tools take on their command lines to open a reader:
// the port names and the baud rates of the program's port list.
#pragma once

#include "common/baud_rates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace readerapi {

using common::kBaudRates;

// USB (any case) or COM1 to COM20: the library's port number.
std::optional<std::int16_t> portNumber(std::string_view name);
// The other way: "USB", "COM1"…"COM20", or the number for any other port.
std::string portName(std::int16_t port);
// COMm-COMn with m <= n, both COM1 to COM20: the names COMm to COMn.
std::optional<std::vector<std::string>> portRange(std::string_view range);
// One of kBaudRates, written in decimal digits alone.
std::optional<std::int32_t> baudRate(std::string_view text);
// "1200, 2400, ... or 115200", for the messages that list them.
std::string baudRatesText();

} // namespace readerapi
