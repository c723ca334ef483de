// The computer's time as the reader's clock and the panel's field take it.
#pragma once

#include <QDateTime>
#include <QString>

namespace session {

// "%y0%w%m%d%H%M%S": two-digit year, a 0, the weekday (0 Sunday to 6
// Saturday), month, day, hour, minute and second: always 14 digits.
QString readerClockText(const QDateTime& time);

// "%Y.%m.%d %H:%M:%S", e.g. "2007.03.15 14:30:45".
QString panelTimeText(const QDateTime& time);

} // namespace session
