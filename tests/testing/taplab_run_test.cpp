/*
 * Runs the command-line program built at TAPLAB_RUN as a child process, on command files written
 * through writeCommandFile. The tests check its output lines, its JUnit report and its exit
 * status. Every run gets its cards through VQRF32_EMU_CARDS, and COM1 is pointed at a path that
 * does not exist. Each test's QTemporaryDir holds its scripts and reports.
 */
#include "testing/command_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using engines::OperationKind;
using engines::OperationScript;
using engines::ScriptOperation;

// status is the exit code, or -1 when the process did not exit normally. lines is standard output
// split at newlines with empty lines dropped. errors is standard error as a whole.
struct Outcome {
    int status = -1;
    QStringList lines;
    QString errors;
};

class TaplabRun : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Writes the operations in order and returns the file's path even if the write failed; that
    // failure is only recorded as a failed check.
    QString script(const QString& name, std::initializer_list<ScriptOperation> operations) const {
        OperationScript s;
        for (const auto& op : operations)
            s.append(op);
        EXPECT_TRUE(engines::writeCommandFile(path(name), s));
        return path(name);
    }

    // Runs the program on its own emulated reader, with the cards given.
    Outcome run(const QStringList& arguments, const QString& cards = QStringLiteral("m1")) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty cards value gives a reader with no card, which FailingScriptReportsItsFailure
        // relies on.
        environment.insert(QStringLiteral("VQRF32_EMU_CARDS"), cards);
        environment.insert(QStringLiteral("VQRF32_COM1"), QStringLiteral("/nonexistent/tty"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TAPLAB_RUN), arguments);
        // A run still going after 30 seconds fails this check, and only the output written so far
        // is read.
        EXPECT_TRUE(process.waitForFinished(30000));
        Outcome result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(TaplabRun, PassingScriptWithItsReport) {
    const QString file = script("good.cmd", {ScriptOperation::plain(OperationKind::FindCard),
                                             ScriptOperation::authentication(0, 1), ScriptOperation::read(4),
                                             ScriptOperation::plain(OperationKind::TestBeep)});
    // Four operations over two passes give eight lines. The read line carries block 4 as 32 zero
    // digits.
    const Outcome result = run(QStringList{file, "--passes", "2", "--junit", path("report.xml")});
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 8);
    EXPECT_EQ(result.lines[0], "vq_card OK!");
    EXPECT_EQ(result.lines[2], "vq_read_hex OK!" + QString(32, u'0'));

    QFile report(path("report.xml"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&report);
    int cases = 0, failures = 0;
    QString suiteTests;
    // Only start elements are looked at. The report must agree with itself: eight testcase
    // elements, a tests attribute of 8 and no failure elements.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"testsuite")
            suiteTests = xml.attributes().value(QStringLiteral("tests")).toString();
        if (xml.name() == u"testcase") ++cases;
        if (xml.name() == u"failure") ++failures;
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(cases, 8);
    EXPECT_EQ(suiteTests, "8");
    EXPECT_EQ(failures, 0);
}

TEST_F(TaplabRun, FailingScriptReportsItsFailure) {
    const QString file =
        script("bad.cmd", {ScriptOperation::plain(OperationKind::FindCard), ScriptOperation::read(4)});
    // With no card the find fails and the run stops there with status 1. Its message appears both
    // on standard output and as the report's failure message.
    const Outcome noCard = run(QStringList{file, "--junit", path("report.xml")}, QString());
    EXPECT_EQ(noCard.status, 1);
    EXPECT_EQ(noCard.lines, QStringList{"Can't find card!"});
    QFile report(path("report.xml"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("<failure message=\"Can't find card!\""));

    // --error-ceaseless keeps going after a failure, so the read runs too and fails, and the
    // status is still 1.
    const Outcome ceaseless = run(QStringList{file, "--error-ceaseless"}, QString());
    EXPECT_EQ(ceaseless.status, 1);
    EXPECT_EQ(ceaseless.lines, (QStringList{"Can't find card!", "vq_read_hex Error!"}));
}

TEST_F(TaplabRun, ExitStatuses) {
    const QString good = script("good.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    QFile odd(path("odd.cmd"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // Forty-five zero bytes, which the program must refuse as not a command file.
    odd.write(QByteArray(45, '\0'));
    odd.close();
    struct Case {
        QStringList arguments;
        int status;
        const char* message;
    };
    // 2 marks bad arguments, 3 a command file that is missing or unreadable, and 4 a reader that
    // cannot be opened. The COM1 case gets 4 because the environment points COM1 at a path that
    // does not exist.
    const Case cases[] = {
        {{good}, 0, ""},
        {{}, 2, "give one command file"},
        {{good, "--port", "COM21"}, 2, "--port takes"},
        {{good, "--passes", "x"}, 2, "--passes takes"},
        {{good, "--rs485", "255"}, 2, "--rs485 takes"},
        {{path("odd.cmd")}, 3, "not a command file"},
        {{path("missing.cmd")}, 3, "cannot open"},
        {{good, "--port", "COM1"}, 4, "cannot open the reader on COM1"},
    };
    for (const Case& c : cases) {
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(' ').toStdString();
        // Only a piece of standard error is matched, so the full wording may change; the empty
        // message of the first case matches any text.
        EXPECT_TRUE(result.errors.contains(QString::fromLatin1(c.message))) << result.errors.toStdString();
    }
}

} // namespace
