// taplab-run started as a production line starts it, on the emulated reader
// inside the library or on vqrf32-emu's pseudo-terminals, and what it wrote.
#pragma once

#include "emu_process.h"
#include "engines/command_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <optional>

namespace engines_test {

using engines::OperationKind;
using engines::OperationScript;
using engines::ScriptOperation;

struct Outcome {
    int status = -1;
    QStringList lines;
    QString errors;
};

class TaplabRun : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QString script(const QString& name, std::initializer_list<ScriptOperation> operations) const {
        OperationScript s;
        for (const auto& op : operations)
            s.append(op);
        EXPECT_TRUE(engines::writeCommandFile(path(name), s));
        return path(name);
    }

    static QProcessEnvironment environment(const QString& cards, const QString& com3 = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VQRF32_EMU_CARDS"), cards);
        environment.insert(QStringLiteral("VQRF32_COM1"), QStringLiteral("/nonexistent/tty"));
        if (!com3.isEmpty()) environment.insert(QStringLiteral("VQRF32_COM3"), com3);
        return environment;
    }

    // Runs the program on its own emulated reader, with the cards given (or on COM3).
    Outcome run(const QStringList& arguments, const QString& cards = QStringLiteral("m1"),
                const QString& com3 = {}) const {
        QProcess process;
        process.setProcessEnvironment(environment(cards, com3));
        process.start(QStringLiteral(TAPLAB_RUN), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return outcomeOf(process);
    }

    static Outcome outcomeOf(QProcess& process) {
        Outcome result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString bytesFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    // Waits until the program has written `count` lines to `channel`; what it wrote is kept in `seen`.
    static bool waitForLines(QProcess& process, QProcess::ProcessChannel channel, int count,
                             QByteArray& seen) {
        process.setReadChannel(channel);
        while (seen.count('\n') < count) {
            if (!process.waitForReadyRead(30000)) return false;
            seen += process.readAll();
        }
        return true;
    }

    QTemporaryDir dir;
};

struct Report {
    bool valid = false;
    int cases = 0, failures = 0;
    QString suiteName, tests, messages;
};

inline Report parseReport(const QByteArray& bytes) {
    Report report;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"testsuite") {
            report.suiteName = xml.attributes().value(QStringLiteral("name")).toString();
            report.tests = xml.attributes().value(QStringLiteral("tests")).toString();
        }
        if (xml.name() == u"testcase") ++report.cases;
        if (xml.name() == u"failure") {
            ++report.failures;
            report.messages += xml.attributes().value(QStringLiteral("message")).toString() + u'\n';
        }
    }
    report.valid = !xml.hasError() && report.cases > 0;
    return report;
}

inline QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline Report readReport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseReport(file.readAll());
}

// What `promtool check metrics` finds wrong in a metrics text: nothing when it
// passes. A missing promtool is a finding too: the check never passes unseen
// (scripts/bootstrap installs it).
inline QString promtoolFindings(const QByteArray& text) {
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty()) return QStringLiteral("promtool is not installed: run scripts/bootstrap");
    QProcess process;
    process.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    process.write(text);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) return QStringLiteral("promtool did not finish");
    const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString() : said;
}

} // namespace engines_test
