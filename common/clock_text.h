// The reader's clock as text: "%y0%w%m%d%H%M%S", two-digit year, a 0, the
// weekday (0 Sunday to 6 Saturday), month, day, hour, minute and second:
// always 14 digits, which the reader takes as seven BCD bytes.
#pragma once

#include <ctime>
#include <string>

namespace common {

std::string readerClockText(const std::tm& time);

} // namespace common
