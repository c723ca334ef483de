#include "testing/junit_report.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace engines {

namespace {

QString joined(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    return text.join(u'\n');
}

} // namespace

bool writeJUnitReport(const QString& path, const QString& suiteName, const std::vector<StepRecord>& steps) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto failures = std::ranges::count_if(steps, [](const StepRecord& r) { return r.failed; });
    double seconds = 0;
    for (const StepRecord& r : steps)
        seconds += r.seconds;

    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), suiteName);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(steps.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), QString::number(seconds, 'f', 6));
    for (const StepRecord& r : steps) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"),
                           QStringLiteral("%1.pass%2").arg(suiteName).arg(r.pass));
        xml.writeAttribute(QStringLiteral("name"),
                           QStringLiteral("step %1 %2").arg(r.step).arg(QString::fromStdString(r.operation)));
        xml.writeAttribute(QStringLiteral("time"), QString::number(r.seconds, 'f', 6));
        if (r.failed) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), joined(r.lines));
            xml.writeEndElement();
        } else {
            xml.writeTextElement(QStringLiteral("system-out"), joined(r.lines));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && file.commit();
}

} // namespace engines
