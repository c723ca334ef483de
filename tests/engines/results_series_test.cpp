#include "common/whole_file.h"
#include "engines/results_series.h"
#include "engines/results_window.h"
#include "ui/accessibility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using engines::MinuteCounts;
using engines::ResultsSeries;

const QDateTime kStart(QDate(2026, 3, 1), QTime(9, 0));

TEST(ResultsSeries, CountsByMinuteAndExportsEveryPass) {
    ResultsSeries series;
    series.start(kStart);
    series.add(kStart.addSecs(10), kStart.addMSecs(10'250), 1, 0);
    series.add(kStart.addSecs(70), kStart.addSecs(71), 0, 1);
    series.add(kStart.addSecs(190), kStart.addSecs(191), 3, 2); // minute 2 counted nothing
    series.add(kStart.addSecs(185), kStart.addSecs(180), 1, 0); // the clock set back meanwhile
    EXPECT_EQ(series.perMinute(), (std::vector<MinuteCounts>{{1, 0}, {0, 1}, {0, 0}, {4, 2}}));
    EXPECT_EQ(series.good(), 5);
    EXPECT_EQ(series.bad(), 3);
    EXPECT_EQ(series.elapsedMs(), 191'000) << "never before the pass before it";
    EXPECT_EQ(series.passes().back().durationMs, 0);

    const QStringList lines = QString::fromLatin1(series.csv("good", "faulty")).split(u'\n');
    EXPECT_EQ(
        lines,
        (QStringList{"time,elapsed_s,good,faulty,duration_ms", "2026-03-01T09:00:10.250,10.250,1,0,250",
                     "2026-03-01T09:01:11.000,71.000,1,1,1000", "2026-03-01T09:03:11.000,191.000,4,3,1000",
                     "2026-03-01T09:03:00.000,191.000,5,3,0", ""}));

    const int generation = series.generation();
    series.start(kStart.addSecs(600));
    EXPECT_TRUE(series.passes().empty());
    EXPECT_TRUE(series.perMinute().empty());
    EXPECT_EQ(series.good() + series.bad(), 0);
    EXPECT_GT(series.generation(), generation);
}

TEST(ResultsSeries, CsvFileIsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("results.csv");
    ASSERT_TRUE(common::writeWholeFile(path.toStdString(), "time\n1\n").empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "time\n1\n");
    const QString nowhere = QDir(dir.path()).filePath("missing/results.csv");
    EXPECT_NE(common::writeWholeFile(nowhere.toStdString(), "time\n"), "");
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"results.csv"})
        << "no temporary file left";

    // A write that fails (here no file can be opened: every descriptor in
    // use, a limit that binds root too) leaves the file there as it was.
    file.close();
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = was;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool written = common::writeWholeFile(path.toStdString(), "time\n2\n").empty();
    setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_FALSE(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "time\n1\n") << "the old file survives a failed write";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"results.csv"})
        << "no temporary file left";
}

// A soak test of days keeps its latest passes, its totals whole, and the
// chart draws the latest ones by their numbers.
TEST(ResultsSeries, KeepsTheLatestPassesAndEveryCount) {
    ResultsSeries series;
    series.start(kStart);
    const std::size_t total = ResultsSeries::kKeptPasses + 5;
    for (std::size_t i = 0; i < total; ++i)
        series.add(kStart, kStart.addMSecs(static_cast<qint64>(i)), 1, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(series.passes().size(), ResultsSeries::kKeptPasses);
    EXPECT_EQ(series.good(), static_cast<std::int64_t>(total));
    EXPECT_EQ(series.passes().front().number, 6);
    const QList<QByteArray> lines = series.csv("good", "faulty").split('\n');
    EXPECT_TRUE(lines.at(1).endsWith(",6,3,5"))
        << "the counts so far, those dropped included: " << lines.at(1).toStdString();

    const engines::ResultsTexts texts{"Results",    "%1 good, %2 faulty in %3",
                                      "Good",       "Faulty",
                                      "Per minute", "Per minute",
                                      "Per pass",   "good",
                                      "faulty"};
    engines::ResultsWindow window(series, texts, nullptr);
    const QList<QPointF> drawn = window.durationLine->points();
    ASSERT_EQ(drawn.size(), engines::ResultsWindow::kDrawnPasses);
    EXPECT_EQ(drawn.back().x(), static_cast<double>(total));
    series.add(kStart, kStart.addSecs(1), 0, 1);
    window.refresh();
    EXPECT_EQ(window.durationLine->count(), engines::ResultsWindow::kDrawnPasses);
    EXPECT_EQ(window.durationLine->points().back().x(), static_cast<double>(total + 1));
}

TEST(ResultsWindow, SummaryATimeAScreenReaderReads) {
    const engines::ResultsTexts texts{"Results",    "%1 good, %2 faulty in %3",
                                      "Good",       "Faulty",
                                      "Per minute", "Per minute",
                                      "Per pass",   "good",
                                      "faulty"};
    struct Case {
        qint64 elapsedMs;
        int good;
        int bad;
        const char* summary;
    };
    const Case cases[] = {
        {0, 0, 0, "0 good, 0 faulty in 0 seconds"},
        {1'500, 1, 0, "1 good, 0 faulty in 1 second"},
        {59'999, 2, 1, "2 good, 1 faulty in 59 seconds"},
        {60'000, 3, 0, "3 good, 0 faulty in 1 minute"},
        {7 * 60'000 + 5, 412, 3, "412 good, 3 faulty in 7 minutes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.summary);
        ResultsSeries series;
        series.start(kStart);
        if (k.good + k.bad > 0) series.add(kStart, kStart.addMSecs(k.elapsedMs), k.good, k.bad);
        engines::ResultsWindow window(series, texts, nullptr);
        EXPECT_EQ(window.summaryLabel.text(), k.summary);
        EXPECT_EQ(window.summaryLabel.accessibleName(), k.summary) << "read out as shown";
        EXPECT_EQ(window.countsView.accessibleDescription(), k.summary);
        EXPECT_EQ(ui::accessibilityGaps(window), QStringList{});
    }
}

} // namespace
