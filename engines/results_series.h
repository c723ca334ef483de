// What a soak test counted, pass by pass: the good and the faulty a pass gave
// (cards, or script steps) and how long it took. The chart window draws it
// and exports it as CSV; it has no widgets.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace engines {

struct TimedPass {
    QDateTime ended;
    qint64 atMs = 0; // from the start of the test to the end of the pass
    qint64 durationMs = 0;
    std::int64_t number = 0; // 1 for the test's first pass
    std::int64_t goodSoFar = 0;
    std::int64_t badSoFar = 0;
};

struct MinuteCounts {
    int good = 0;
    int bad = 0;
    bool operator==(const MinuteCounts&) const = default;
};

class ResultsSeries {
public:
    static constexpr qint64 kMinuteMs = 60 * 1000;

    // A soak test runs for days: the passes kept are the latest this many
    // (the totals and the minutes count them all).
    static constexpr std::size_t kKeptPasses = 100000;

    // A new test: what was counted before is gone.
    void start(const QDateTime& at);
    // A pass that ran from `began` to `ended` (a clock set back counts as no time).
    void add(const QDateTime& began, const QDateTime& ended, int good, int bad);

    const std::deque<TimedPass>& passes() const { return passes_; }
    // The counts of each minute from the start to the last pass (the last one still counting).
    const std::vector<MinuteCounts>& perMinute() const { return minutes_; }
    std::int64_t good() const { return good_; }
    std::int64_t bad() const { return bad_; }
    // From the start to the end of the last pass.
    qint64 elapsedMs() const { return passes_.empty() ? 0 : passes_.back().atMs; }
    // Goes up with each start, so that a view drawn from an earlier test knows to start again.
    int generation() const { return generation_; }

    // One line a pass kept: its end (local time), seconds from the start, the
    // counts so far under the given column names, and the pass's duration.
    QByteArray csv(const char* goodColumn, const char* badColumn) const;

private:
    QDateTime started_;
    std::deque<TimedPass> passes_;
    std::vector<MinuteCounts> minutes_;
    std::int64_t good_ = 0;
    std::int64_t bad_ = 0;
    std::int64_t count_ = 0;
    int generation_ = 0;
};

} // namespace engines
