#include "engines/results_series.h"

#include <algorithm>

namespace engines {

void ResultsSeries::start(const QDateTime& at) {
    started_ = at;
    passes_.clear();
    minutes_.clear();
    good_ = 0;
    bad_ = 0;
    count_ = 0;
    ++generation_;
}

void ResultsSeries::add(const QDateTime& began, const QDateTime& ended, int good, int bad) {
    TimedPass pass;
    pass.ended = ended;
    // Never before the last pass: the chart's minutes only go forward.
    pass.atMs = std::max({started_.msecsTo(ended), elapsedMs(), qint64{0}});
    pass.durationMs = std::max(began.msecsTo(ended), qint64{0});
    good_ += good;
    bad_ += bad;
    pass.number = ++count_;
    pass.goodSoFar = good_;
    pass.badSoFar = bad_;
    if (passes_.size() == kKeptPasses) passes_.pop_front();
    passes_.push_back(pass);
    const auto minute = static_cast<std::size_t>(pass.atMs / kMinuteMs);
    if (minutes_.size() <= minute) minutes_.resize(minute + 1);
    minutes_[minute].good += good;
    minutes_[minute].bad += bad;
}

QByteArray ResultsSeries::csv(const char* goodColumn, const char* badColumn) const {
    QByteArray text = QByteArrayLiteral("time,elapsed_s,") + goodColumn + ',' + badColumn + ",duration_ms\n";
    for (const TimedPass& pass : passes_) {
        text += pass.ended.toString(Qt::ISODateWithMs).toLatin1() + ',' +
                QByteArray::number(static_cast<double>(pass.atMs) / 1000.0, 'f', 3) + ',' +
                QByteArray::number(pass.goodSoFar) + ',' + QByteArray::number(pass.badSoFar) + ',' +
                QByteArray::number(pass.durationMs) + '\n';
    }
    return text;
}

} // namespace engines
