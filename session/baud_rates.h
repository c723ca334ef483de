// The baud rates a reader can be opened at, in the order of the baud lists.
#pragma once

#include "readerapi/tool_options.h"

#include <array>
#include <cstdint>

namespace session {

using readerapi::kBaudRates;

// The rate of a list index; an index off the list counts as the first entry.
constexpr std::int32_t baudRate(int index) {
    return index >= 0 && index < static_cast<int>(kBaudRates.size())
               ? kBaudRates[static_cast<std::size_t>(index)]
               : kBaudRates.front();
}

} // namespace session
