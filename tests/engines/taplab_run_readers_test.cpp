// taplab-run on a fixture of four readers, each a vqrf32-emu on a
// pseudo-terminal: they run at once, and one that is silent, cannot be opened
// or vanishes fails alone.
#include "taplab_run_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <QSysInfo>
#include <QThread>

#include <csignal>
#include <map>
#include <memory>

namespace {

using namespace engines_test;

struct Suite {
    QString name;
    int tests = 0, failures = 0, errors = 0, cases = 0;
    std::map<QString, QString> properties;
    QString messages;
    QString whys; // the failures' statuses in words (their type), one a line
};

// The suites of a JUnit file by name; empty when it is not well-formed XML.
std::map<QString, Suite> suitesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::map<QString, Suite> suites;
    QXmlStreamReader xml(&file);
    Suite* suite = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attribute = [&](const char* name) { return xml.attributes().value(QLatin1String(name)); };
        if (xml.name() == u"testsuite") {
            const QString name = attribute("name").toString();
            suite = &suites[name];
            suite->name = name;
            suite->tests = attribute("tests").toInt();
            suite->failures = attribute("failures").toInt();
            suite->errors = attribute("errors").toInt();
        } else if (suite != nullptr && xml.name() == u"property") {
            suite->properties[attribute("name").toString()] = attribute("value").toString();
        } else if (suite != nullptr && xml.name() == u"testcase") {
            ++suite->cases;
        } else if (suite != nullptr && (xml.name() == u"failure" || xml.name() == u"error")) {
            suite->messages += attribute("message").toString() + u'\n';
            if (xml.name() == u"failure") suite->whys += attribute("type").toString() + u'\n';
        }
    }
    return xml.hasError() ? std::map<QString, Suite>{} : suites;
}

// The samples of a metrics file: series (name and labels) to value.
std::map<QString, QString> metricsOf(const QByteArray& text) {
    std::map<QString, QString> samples;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) {
            const auto blank = line.lastIndexOf(' ');
            samples[QString::fromUtf8(line.left(blank))] = QString::fromUtf8(line.mid(blank + 1));
        }
    return samples;
}

class TaplabRunFixture : public TaplabRun {
protected:
    static constexpr int kReaders = 4;

    void SetUp() override {
        for (int i = 0; i < kReaders; ++i) {
            emulators.push_back(
                std::make_unique<vqemu::EmuProcess>(std::vector<std::string>{"--cards", "m1"}));
            ASSERT_TRUE(emulators.back()->started());
        }
        file = script("fixture.cmd",
                      {ScriptOperation::plain(OperationKind::FindCard), ScriptOperation::authentication(0, 1),
                       ScriptOperation::read(4), ScriptOperation::read(5)});
    }

    // COM1 to COM4 on the emulators; COM5 names no device.
    QProcessEnvironment fixtureEnvironment() const {
        QProcessEnvironment environment = TaplabRun::environment(QString());
        for (int i = 0; i < kReaders; ++i)
            environment.insert(QStringLiteral("VQRF32_COM%1").arg(i + 1),
                               QString::fromStdString(emulators[static_cast<std::size_t>(i)]->path()));
        environment.insert(QStringLiteral("VQRF32_COM5"), QStringLiteral("/nonexistent/tty"));
        return environment;
    }

    void start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(fixtureEnvironment());
        process.start(QStringLiteral(TAPLAB_RUN), arguments);
    }

    Outcome runFixture(const QStringList& arguments) const {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return outcomeOf(process);
    }

    static QStringList linesOf(const QStringList& lines, const QString& port) {
        QStringList own;
        for (const QString& line : lines)
            if (line.startsWith(port + QStringLiteral(": "))) own << line.mid(port.size() + 2);
        return own;
    }

    static QString suiteName(const QString& port) { return QSysInfo::machineHostName() + u':' + port; }

    QString file;
    std::vector<std::unique_ptr<vqemu::EmuProcess>> emulators;
};

TEST_F(TaplabRunFixture, FourReadersPassTogether) {
    const Outcome result =
        runFixture({file, "--port", "COM1", "--port", "COM2", "--port", "COM3-COM4", "--passes", "5",
                    "--junit", path("r.xml"), "--metrics", path("m.prom")});
    ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.lines.size(), kReaders * 5 * 4) << "each line is one reader's";
    const std::map<QString, Suite> suites = suitesOf(path("r.xml"));
    ASSERT_EQ(suites.size(), std::size_t{kReaders});
    const std::map<QString, QString> metrics = metricsOf(contents(path("m.prom")));
    for (const QString port : {"COM1", "COM2", "COM3", "COM4"}) {
        SCOPED_TRACE(port.toStdString());
        const QStringList lines = linesOf(result.lines, port);
        ASSERT_EQ(lines.size(), 20);
        EXPECT_EQ(lines.mid(0, 4),
                  (QStringList{"vq_card OK!", "vq_authentication OK!", "vq_read_hex OK!" + QString(32, u'0'),
                               "vq_read_hex OK!" + QString(32, u'0')}));
        ASSERT_TRUE(suites.contains(suiteName(port)));
        const Suite& suite = suites.at(suiteName(port));
        EXPECT_EQ(suite.tests, 20);
        EXPECT_EQ(suite.cases, 20);
        EXPECT_EQ(suite.failures, 0);
        EXPECT_EQ(suite.properties.at("port"), port);
        EXPECT_FALSE(suite.properties.at("reader version").isEmpty());

        const QString label = QStringLiteral("port=\"%1\"").arg(port);
        EXPECT_EQ(metrics.at("taplab_reader_up{" + label + "}"), "1");
        EXPECT_EQ(metrics.at("taplab_passes_total{" + label + ",result=\"passed\"}"), "5");
        EXPECT_EQ(metrics.at("taplab_step_duration_seconds_count{" + label + ",operation=\"read\"}"), "10");
        EXPECT_EQ(metrics.at("taplab_step_failures_total{" + label + ",operation=\"find_card\"}"), "0");
    }
    // The textfile collector reads it as another user.
    EXPECT_TRUE(QFileInfo(path("m.prom")).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(promtoolFindings(contents(path("m.prom"))), "");
}

TEST_F(TaplabRunFixture, ASilentReaderFailsAlone) {
    // A reader that does not answer cannot be opened; the others run their passes.
    ASSERT_TRUE(emulators[1]->command("silent"));
    const Outcome result = runFixture({file, "--port", "COM1-COM4", "--passes", "3", "--junit", path("r.xml"),
                                       "--metrics", path("m.prom")});
    EXPECT_EQ(result.status, 4);
    EXPECT_TRUE(
        result.errors.contains(QStringLiteral("taplab-run: cannot open the reader on COM2: %1: the port "
                                              "opened, but no reader answered at 115200 baud within")
                                   .arg(QString::fromStdString(emulators[1]->path()))))
        << result.errors.toStdString();
    const std::map<QString, Suite> suites = suitesOf(path("r.xml"));
    ASSERT_EQ(suites.size(), std::size_t{kReaders});
    const QByteArray text = contents(path("m.prom"));
    const std::map<QString, QString> metrics = metricsOf(text);
    for (const QString port : {"COM1", "COM2", "COM3", "COM4"}) {
        SCOPED_TRACE(port.toStdString());
        const bool silent = port == u"COM2";
        EXPECT_EQ(linesOf(result.lines, port).size(), silent ? 0 : 12);
        const Suite& suite = suites.at(suiteName(port));
        EXPECT_EQ(suite.errors, silent ? 1 : 0);
        EXPECT_EQ(suite.failures, 0);
        EXPECT_EQ(suite.cases, silent ? 1 : 12);
        if (silent) {
            EXPECT_TRUE(suite.messages.startsWith("cannot open the reader on COM2"))
                << suite.messages.toStdString();
        }
        const QString label = QStringLiteral("port=\"%1\"").arg(port);
        EXPECT_EQ(metrics.at("taplab_reader_up{" + label + "}"), silent ? "0" : "1");
        EXPECT_EQ(metrics.at("taplab_passes_total{" + label + ",result=\"passed\"}"), silent ? "0" : "3");
        EXPECT_EQ(text.contains("taplab_reader_info{" + label.toUtf8()), !silent) << "a version once open";
    }
    EXPECT_EQ(promtoolFindings(text), "");
}

// A reader that falls silent for good, among four: given up on after
// --give-up-after seconds, its passes left failed; the others run all theirs
// and the run ends with them, not after the dead reader's time-outs.
TEST_F(TaplabRunFixture, ADeadReaderIsGivenUpOnAndHoldsUpNoOne) {
    QProcess process;
    QElapsedTimer took;
    took.start();
    start(process, {file, "--port", "COM1-COM4", "--passes", "300", "--give-up-after", "1", "--junit",
                    path("r.xml"), "--metrics", path("m.prom")});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    process.setReadChannel(QProcess::StandardOutput);
    while (!out.contains("COM2: ")) {
        ASSERT_TRUE(process.waitForReadyRead(30000));
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(emulators[1]->command("silent"));
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_LT(took.elapsed(), 30000) << "300 passes of time-outs would take minutes";
    out += process.readAllStandardOutput();
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(errors.contains(QRegularExpression("COM2: the reader has answered nothing for 1 s: given up, "
                                                   "passes [0-9]+ to 300 not run")))
        << errors.toStdString();
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    const std::map<QString, Suite> suites = suitesOf(path("r.xml"));
    for (const QString port : {"COM1", "COM3", "COM4"}) {
        SCOPED_TRACE(port.toStdString());
        EXPECT_EQ(linesOf(lines, port).size(), 300 * 4);
        EXPECT_EQ(suites.at(suiteName(port)).failures, 0);
    }
    const Suite& dead = suites.at(suiteName("COM2"));
    EXPECT_EQ(dead.errors, 1);
    EXPECT_GT(dead.failures, 0);
    EXPECT_TRUE(dead.whys.contains("the reader did not answer (link failure) (status 8)"))
        << "a dead reader is not a card missing: " << dead.whys.toStdString();
    const std::map<QString, QString> metrics = metricsOf(contents(path("m.prom")));
    EXPECT_EQ(metrics.at("taplab_reader_up{port=\"COM2\"}"), "0");
    const int passed = metrics.at("taplab_passes_total{port=\"COM2\",result=\"passed\"}").toInt();
    const int failed = metrics.at("taplab_passes_total{port=\"COM2\",result=\"failed\"}").toInt();
    EXPECT_EQ(passed + failed, 300) << "every pass asked for is counted, those given up as failed";
}

TEST_F(TaplabRunFixture, TheWorstStatusOfTheReaders) {
    // COM3 has no card: its steps fail, and only its; COM5 cannot be opened, which is worse.
    emulators[2] = std::make_unique<vqemu::EmuProcess>(std::vector<std::string>{"--cards", ""});
    ASSERT_TRUE(emulators[2]->started());
    const QStringList arguments{file, "--port", "COM1-COM4", "--passes", "2", "--metrics", path("m.prom")};
    const Outcome failing = runFixture(arguments + QStringList{"--junit", path("r.xml")});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(linesOf(failing.lines, "COM3"), (QStringList{"Can't find card!", "Can't find card!"}));
    EXPECT_EQ(suitesOf(path("r.xml")).at(suiteName("COM3")).whys,
              "no card in the field (status 1)\nno card in the field (status 1)\n")
        << "each failure says why beside its line";
    const std::map<QString, QString> metrics = metricsOf(contents(path("m.prom")));
    for (const QString port : {"COM1", "COM2", "COM3", "COM4"}) {
        SCOPED_TRACE(port.toStdString());
        const bool cardless = port == u"COM3";
        EXPECT_EQ(linesOf(failing.lines, port).size(), cardless ? 2 : 8);
        const QString label = QStringLiteral("port=\"%1\"").arg(port);
        EXPECT_EQ(metrics.at("taplab_reader_up{" + label + "}"), "1") << "it answers";
        EXPECT_EQ(metrics.at("taplab_passes_total{" + label + ",result=\"failed\"}"), cardless ? "2" : "0");
        EXPECT_EQ(metrics.at("taplab_step_failures_total{" + label + ",operation=\"find_card\"}"),
                  cardless ? "2" : "0");
    }
    const Outcome unopened = runFixture(arguments + QStringList{"--port", "COM5"});
    EXPECT_EQ(unopened.status, 4);
    EXPECT_EQ(linesOf(unopened.lines, "COM1").size(), 8);
}

TEST_F(TaplabRunFixture, AReaderVanishingMidRun) {
    QProcess process;
    start(process, {file, "--port", "COM1-COM4", "--passes", "0", "--junit", path("r.xml"), "--metrics",
                    path("m.prom")});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    const auto waitFor = [&](const QString& port, int count) {
        while (linesOf(QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts), port).size() < count) {
            process.setReadChannel(QProcess::StandardOutput);
            if (!process.waitForReadyRead(30000)) return false;
            out += process.readAllStandardOutput();
        }
        return true;
    };
    ASSERT_TRUE(waitFor("COM3", 8));
    ASSERT_TRUE(emulators[2]->command("vanish"));
    QByteArray errors;
    ASSERT_TRUE(waitForLines(process, QProcess::StandardError, 1, errors));
    EXPECT_TRUE(errors.contains("COM3: the reader does not answer")) << errors.toStdString();
    // The others go on, and the metrics file, written again as they run, says which reader is down.
    const auto com1 = linesOf(QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts), "COM1").size();
    ASSERT_TRUE(waitFor("COM1", static_cast<int>(com1) + 40));
    std::map<QString, QString> during;
    const auto refreshed = [&] {
        return during["taplab_reader_up{port=\"COM3\"}"] == u"0" &&
               during["taplab_reader_up{port=\"COM1\"}"] == u"1";
    };
    for (int i = 0; i < 50 && !refreshed(); ++i) {
        QThread::msleep(100);
        during = metricsOf(contents(path("m.prom")));
    }
    EXPECT_EQ(during["taplab_reader_up{port=\"COM3\"}"], "0");
    EXPECT_EQ(during["taplab_reader_up{port=\"COM1\"}"], "1");

    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    const std::map<QString, Suite> suites = suitesOf(path("r.xml"));
    for (const QString port : {"COM1", "COM2", "COM3", "COM4"}) {
        SCOPED_TRACE(port.toStdString());
        const Suite& suite = suites.at(suiteName(port));
        EXPECT_EQ(suite.cases, linesOf(lines, port).size()) << "the report holds what ran";
        if (port == u"COM3") {
            EXPECT_GT(suite.failures, 0);
        } else {
            EXPECT_EQ(suite.failures, 0);
        }
    }
    const std::map<QString, QString> after = metricsOf(contents(path("m.prom")));
    EXPECT_EQ(after.at("taplab_reader_up{port=\"COM3\"}"), "0");
    EXPECT_EQ(after.at("taplab_reader_up{port=\"COM4\"}"), "1");
}

} // namespace
