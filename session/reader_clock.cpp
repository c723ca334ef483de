#include "session/reader_clock.h"

#include "common/clock_text.h"

namespace session {

QString readerClockText(const QDateTime& time) {
    std::tm t{};
    t.tm_year = time.date().year() - 1900;
    t.tm_mon = time.date().month() - 1;
    t.tm_mday = time.date().day();
    t.tm_wday = time.date().dayOfWeek() % 7; // Qt counts Monday 1 to Sunday 7
    t.tm_hour = time.time().hour();
    t.tm_min = time.time().minute();
    t.tm_sec = time.time().second();
    return QString::fromStdString(common::readerClockText(t));
}

QString panelTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

} // namespace session
