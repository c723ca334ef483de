// A JUnit XML report of script passes, as CI servers read it. While a run is
// short, one test case per step and pass, a failure with its result lines.
// Past kDetailedRuns step runs (an endless run, say) the report keeps to one
// test case per step of the script: its runs, failures and time, and its
// last kKeptFailures failures in full, so that memory and report stay small
// however long the run.
#pragma once

#include <QByteArray>
#include <QString>

class QXmlStreamWriter;

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace engines {

struct StepRecord {
    int pass = 0;
    std::size_t step = 0;
    std::string operation;
    std::vector<std::string> lines;
    bool failed = false;
    double seconds = 0;
    std::string why = {}; // a failure's status in words, when a reader call failed
};

class JUnitReport {
public:
    static constexpr std::size_t kDetailedRuns = 10000;
    static constexpr std::size_t kKeptFailures = 10;

    explicit JUnitReport(QString suiteName) : suite_(std::move(suiteName)) {}

    void add(StepRecord record);
    // A property of the suite (the reader's version, say), in the order given.
    void addProperty(const QString& name, const QString& value);
    // The reader could not be opened, or went down: the suite ends with that
    // error, a test case of its own named for what could not be done.
    void setError(const QString& message, const QString& what = QStringLiteral("open the reader")) {
        error_ = message;
        errorCase_ = what;
    }
    // The report's text. Characters XML 1.0 forbids (in a file name, say) are left out.
    QByteArray xml() const;
    // Several reports as the suites of one document.
    static QByteArray xml(const std::vector<const JUnitReport*>& suites);

private:
    struct Tally {
        std::string operation;
        std::size_t runs = 0;
        std::size_t failures = 0;
        double seconds = 0;
        std::deque<StepRecord> lastFailures;
    };

    void writeSuite(QXmlStreamWriter& xml) const;

    QString suite_;
    std::vector<std::pair<QString, QString>> properties_;
    QString error_;
    QString errorCase_;
    std::size_t runs_ = 0;
    int passes_ = 0;
    std::vector<StepRecord> detailed_; // emptied past kDetailedRuns
    std::vector<Tally> tallies_;       // per step of the script
};

// The text without the characters XML 1.0 forbids (controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF).
QString xmlSafe(const QString& text);

// Whether `path` names the program's own standard output ("-", /dev/stdout,
// or the file it is redirected to).
bool isStandardOutput(const QString& path);

} // namespace engines
