#include "device/reader_clock.h"

namespace device {

QString readerClockText(const QDateTime& time) {
    // Qt counts the weekday 1 Monday to 7 Sunday; the reader 0 Sunday to 6 Saturday.
    const int weekday = time.date().dayOfWeek() % 7;
    return time.toString(QStringLiteral("yy")) + QStringLiteral("0%1").arg(weekday) +
           time.toString(QStringLiteral("MMddHHmmss"));
}

QString panelTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

} // namespace device
