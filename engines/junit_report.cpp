#include "engines/junit_report.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <sys/stat.h>
#include <unistd.h>

namespace engines {

namespace {

QString joined(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    return xmlSafe(text.join(u'\n'));
}

QString seconds(double s) {
    return QString::number(s, 'f', 6);
}

bool sameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString xmlSafe(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (allowed) safe += QString::fromUcs4(&c, 1);
    }
    return safe;
}

void JUnitReport::add(StepRecord record) {
    ++runs_;
    passes_ = std::max(passes_, record.pass);
    if (tallies_.size() <= record.step) tallies_.resize(record.step + 1);
    Tally& tally = tallies_[record.step];
    tally.operation = record.operation;
    ++tally.runs;
    tally.seconds += record.seconds;
    if (runs_ <= kDetailedRuns) {
        detailed_.push_back(record);
    } else if (!detailed_.empty()) {
        detailed_ = {};
    }
    if (record.failed) {
        ++tally.failures;
        tally.lastFailures.push_back(std::move(record));
        if (tally.lastFailures.size() > kKeptFailures) tally.lastFailures.pop_front();
    }
}

void JUnitReport::addProperty(const QString& name, const QString& value) {
    properties_.emplace_back(name, value);
}

QByteArray JUnitReport::xml() const {
    return xml({this});
}

QByteArray JUnitReport::xml(const std::vector<const JUnitReport*>& suites) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    for (const JUnitReport* suite : suites)
        suite->writeSuite(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return xml.hasError() ? QByteArray() : bytes;
}

void JUnitReport::writeSuite(QXmlStreamWriter& xml) const {
    const QString suite = xmlSafe(suite_);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), suite);
    double total = 0;
    for (const Tally& t : tallies_)
        total += t.seconds;
    const bool detailed = runs_ <= kDetailedRuns;
    if (detailed) {
        const auto failures = std::ranges::count_if(detailed_, [](const StepRecord& r) { return r.failed; });
        xml.writeAttribute(QStringLiteral("tests"),
                           QString::number(detailed_.size() + (error_.isEmpty() ? 0 : 1)));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    } else {
        const auto failing = std::ranges::count_if(tallies_, [](const Tally& t) { return t.failures > 0; });
        xml.writeAttribute(QStringLiteral("tests"), QString::number(tallies_.size()));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(failing));
    }
    xml.writeAttribute(QStringLiteral("errors"),
                       error_.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("time"), seconds(total));
    std::vector<std::pair<QString, QString>> properties = properties_;
    if (!detailed) {
        properties.emplace_back(QStringLiteral("passes"), QString::number(passes_));
        properties.emplace_back(QStringLiteral("step runs"), QString::number(runs_));
    }
    if (!properties.empty()) {
        xml.writeStartElement(QStringLiteral("properties"));
        for (const auto& [name, value] : properties) {
            xml.writeStartElement(QStringLiteral("property"));
            xml.writeAttribute(QStringLiteral("name"), xmlSafe(name));
            xml.writeAttribute(QStringLiteral("value"), xmlSafe(value));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    if (!error_.isEmpty()) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), suite);
        xml.writeAttribute(QStringLiteral("name"), xmlSafe(errorCase_));
        xml.writeAttribute(QStringLiteral("time"), seconds(0));
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), xmlSafe(error_));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    if (detailed) {
        for (const StepRecord& r : detailed_) {
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("classname"),
                               QStringLiteral("%1.pass%2").arg(suite).arg(r.pass));
            xml.writeAttribute(
                QStringLiteral("name"),
                QStringLiteral("step %1 %2").arg(r.step).arg(xmlSafe(QString::fromStdString(r.operation))));
            xml.writeAttribute(QStringLiteral("time"), seconds(r.seconds));
            if (r.failed) {
                xml.writeStartElement(QStringLiteral("failure"));
                xml.writeAttribute(QStringLiteral("message"), joined(r.lines));
                // The line says what failed; the status says why (no card, or no reader at all).
                if (!r.why.empty())
                    xml.writeAttribute(QStringLiteral("type"), xmlSafe(QString::fromStdString(r.why)));
                xml.writeEndElement();
            } else {
                xml.writeTextElement(QStringLiteral("system-out"), joined(r.lines));
            }
            xml.writeEndElement();
        }
    } else {
        for (std::size_t step = 0; step < tallies_.size(); ++step) {
            const Tally& t = tallies_[step];
            if (t.runs == 0) continue;
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("classname"), suite);
            xml.writeAttribute(
                QStringLiteral("name"),
                QStringLiteral("step %1 %2").arg(step).arg(xmlSafe(QString::fromStdString(t.operation))));
            xml.writeAttribute(QStringLiteral("time"), seconds(t.seconds));
            if (t.failures > 0) {
                xml.writeStartElement(QStringLiteral("failure"));
                xml.writeAttribute(QStringLiteral("message"),
                                   QStringLiteral("%1 of %2 runs failed; the last: %3")
                                       .arg(t.failures)
                                       .arg(t.runs)
                                       .arg(joined(t.lastFailures.back().lines)));
                QStringList last;
                for (const StepRecord& r : t.lastFailures)
                    last << QStringLiteral("pass %1: %2%3")
                                .arg(r.pass)
                                .arg(joined(r.lines))
                                .arg(r.why.empty() ? QString()
                                                   : QStringLiteral(" (%1)").arg(
                                                         xmlSafe(QString::fromStdString(r.why))));
                xml.writeCharacters(last.join(u'\n'));
                xml.writeEndElement();
            }
            xml.writeTextElement(QStringLiteral("system-out"),
                                 QStringLiteral("runs: %1, failures: %2, seconds: %3")
                                     .arg(t.runs)
                                     .arg(t.failures)
                                     .arg(seconds(t.seconds)));
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
}

bool isStandardOutput(const QString& path) {
    if (path == u"-") return true;
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && sameFile(info, STDOUT_FILENO);
}

} // namespace engines
