#include "taplab_run_fixture.h"

#include <QRegularExpression>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace {

using namespace engines_test;

TEST_F(TaplabRun, PassingScriptWithItsReport) {
    const QString file = script("good.cmd", {ScriptOperation::plain(OperationKind::FindCard),
                                             ScriptOperation::authentication(0, 1), ScriptOperation::read(4),
                                             ScriptOperation::plain(OperationKind::TestBeep)});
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
    const Outcome noCard = run(QStringList{file, "--junit", path("report.xml")}, QString());
    EXPECT_EQ(noCard.status, 1);
    EXPECT_EQ(noCard.lines, QStringList{"Can't find card!"});
    QFile report(path("report.xml"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("<failure message=\"Can't find card!\""));

    const Outcome ceaseless = run(QStringList{file, "--error-ceaseless"}, QString());
    EXPECT_EQ(ceaseless.status, 1);
    EXPECT_EQ(ceaseless.lines, (QStringList{"Can't find card!", "vq_read_hex Error!"}));
}

TEST_F(TaplabRun, HostileFilesAndOptions) {
    const QString good = script("good.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    const QString unknown = script(
        "unknown.cmd", {ScriptOperation{42, 0, 0, 0, {}}, ScriptOperation::plain(OperationKind::TestBeep)});
    ASSERT_EQ(::mkfifo(path("fifo.cmd").toLocal8Bit().constData(), 0600), 0);
    std::mt19937 rng(20);
    QByteArray noise(44 * 20, '\0');
    for (char& b : noise)
        b = static_cast<char>(rng());
    struct Case {
        QStringList arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{good}, 0, ""},
        {{}, 2, "give one command file"},
        {{good, "--frob"}, 2, "Unknown option 'frob'."},
        {{good, "--port", "COM21"}, 2, "--port takes"},
        {{good, "--port", "COM03"}, 2, "--port takes"},
        {{good, "--port", "com1", "--port", "COM1"}, 2, "--port names COM1 twice"},
        {{good, "--port", "COM1-COM3", "--port", "COM2"}, 2, "--port names COM2 twice"},
        {{good, "--port", "COM4-COM2"}, 2, "--port takes USB, COM1 to COM20, or a range such as COM1-COM16"},
        {{good, "--port", "USB-COM2"}, 2, "--port takes"},
        {{good, "--port", "COM1-COM21"}, 2, "--port takes"},
        {{good, "--port", "COM1-"}, 2, "--port takes"},
        {{good, "--metrics", ""}, 2, "--metrics takes a file name"},
        {{good, "--metrics", "-"}, 2, "--metrics takes a file name"},
        {{good, "--baud", "9601"},
         2,
         "--baud takes 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600 or 115200"},
        {{good, "--baud", "-9600"}, 2, "--baud takes"},
        {{good, "--baud", "0x2580"}, 2, "--baud takes"},
        {{good, "--baud", "9600"}, 0, ""},
        {{good, "--passes", "x"}, 2, "--passes takes"},
        {{good, "--rs485", "255"}, 2, "--rs485 takes"},
        {{good, "--junit", ""}, 2, "--junit takes"},
        {{good, "--junit", path("out"), "--metrics", path("out")},
         2,
         "--junit and --metrics name the same file"},
        {{good, "--junit", path("out"), "--trace", dir.path() + "/./out"},
         2,
         "--junit and --trace name the same"},
        {{good, "--junit", "-", "--metrics", path("m.prom")}, 0, ""},
        {{bytesFile("odd.cmd", QByteArray(45, '\0'))}, 3, "not a command file"},
        {{bytesFile("empty.cmd", {})}, 3, "holds no operations"},
        {{bytesFile("huge.cmd", QByteArray(44 * 100000, '\x06'))}, 3, "holds more than 50 operations"},
        {{"/dev/zero"}, 3, "/dev/zero is not a regular file"},
        {{path("fifo.cmd")}, 3, "fifo.cmd is not a regular file"},
        {{dir.path()}, 3, "is not a regular file"},
        {{path("missing.cmd")}, 3, "cannot open"},
        {{unknown}, 1, ""},
        {{bytesFile("noise.cmd", noise), "--error-ceaseless"}, 1, ""},
        {{good, "--port", "COM1"}, 4, "cannot open the reader on COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.errors.contains(QString::fromLatin1(c.message))) << result.errors.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(result.errors.contains("Try taplab-run --help.")) << result.errors.toStdString();
        }
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.lines.value(0).startsWith("taplab-run 7.")) << version.lines.join('|').toStdString();
    const Outcome help = run({"--help"});
    EXPECT_TRUE(help.lines.join('\n').contains("a second Ctrl+C ends it at once"));
}

// Its lines into a pipe whose reader leaves after the first (`| head -1`):
// the run goes on to its end and its reports are written.
TEST_F(TaplabRun, APipeClosedEarlyEndsTheLinesOnly) {
    const QString file = script("beep.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    QProcess shell;
    shell.setProcessEnvironment(environment(QStringLiteral("m1")));
    shell.start(QStringLiteral("bash"), {"-c", R"("$0" "$@" | head -1 >/dev/null; exit "${PIPESTATUS[0]}")",
                                         QStringLiteral(TAPLAB_RUN), file, "--passes", "3000", "--junit",
                                         path("r.xml"), "--metrics", path("m.prom")});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << "141 is death by SIGPIPE: "
                                   << shell.readAllStandardError().toStdString();
    const Report report = readReport(path("r.xml"));
    EXPECT_TRUE(report.valid);
    EXPECT_EQ(report.failures, 0);
    EXPECT_TRUE(contents(path("m.prom")).contains("taplab_passes_total"));
}

TEST_F(TaplabRun, AnUnknownKindIsAFailedStep) {
    const QString file = script(
        "unknown.cmd", {ScriptOperation{42, 0, 0, 0, {}}, ScriptOperation::plain(OperationKind::TestBeep)});
    const Outcome result = run({file, "--junit", path("report.xml")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, (QStringList{"Unkownn Operation", "vq_beep OK!"})) << "the pass goes on";
    const Report report = readReport(path("report.xml"));
    EXPECT_TRUE(report.valid);
    EXPECT_EQ(report.failures, 1);
    EXPECT_EQ(report.messages, "Unkownn Operation\n");
}

TEST_F(TaplabRun, ModifyKeyPastTheLastSectorReachesNoCard) {
    // Sector 40's trailer would wrap to block 15, sector 3's trailer.
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    const QString readBack =
        script("back.cmd", {ScriptOperation::plain(OperationKind::FindCard),
                            ScriptOperation::authentication(0, 3), ScriptOperation::read(15)});
    const Outcome before = run({readBack, "--port", "COM3"}, "", com3);
    ASSERT_EQ(before.status, 0) << before.errors.toStdString();
    const QString modify =
        script("modify.cmd", {ScriptOperation::plain(OperationKind::FindCard),
                              ScriptOperation::modifyKey(40, "112233445566FF078069112233445566"),
                              ScriptOperation::modifyKey(255, "112233445566FF078069112233445566")});
    const Outcome result = run({modify, "--port", "COM3", "--error-ceaseless"}, "", com3);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, (QStringList{"vq_card OK!", "Midify Key Error!", "Midify Key Error!"}));
    const Outcome after = run({readBack, "--port", "COM3"}, "", com3);
    EXPECT_EQ(after.status, 0) << "the factory key still opens sector 3";
    EXPECT_EQ(after.lines, before.lines);
}

TEST_F(TaplabRun, ReportsGoWhereTheyAreSent) {
    const QString failing = script("bad.cmd", {ScriptOperation::plain(OperationKind::FindCard)});

    // A FIFO stays a FIFO, and its reader gets the report.
    const QString fifo = path("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QByteArray fromFifo;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly)) fromFifo = in.readAll();
    });
    Outcome result = run({failing, "--junit", fifo}, QString());
    reader.join();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(parseReport(fromFifo).failures, 1);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A device is written, not replaced.
    result = run({failing, "--junit", "/dev/null"}, QString());
    EXPECT_EQ(result.status, 1) << result.errors.toStdString();
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // "-" and /dev/stdout: the report alone on standard output, the result lines on standard error.
    for (const char* out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        QProcess process;
        process.setProcessEnvironment(environment(QString()));
        process.start(QStringLiteral(TAPLAB_RUN), {failing, "--junit", out});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(parseReport(process.readAllStandardOutput()).failures, 1);
        EXPECT_TRUE(process.readAllStandardError().contains("Can't find card!"));
    }

    // A link to a report stays a link; the file it names is replaced whole.
    ASSERT_TRUE(QFile::link(path("real.xml"), path("link.xml")));
    bytesFile("real.xml", "old");
    EXPECT_EQ(run({failing, "--junit", path("link.xml")}, QString()).status, 1);
    EXPECT_TRUE(QFileInfo(path("link.xml")).isSymLink());
    EXPECT_EQ(readReport(path("real.xml")).failures, 1);

    // A report that cannot be written does not hide the failed step.
    result = run({failing, "--junit", path("no/such/folder/report.xml")}, QString());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.contains("cannot write the report to " + path("no/such/folder/report.xml") +
                                       ": No such file"))
        << "with the system's reason: " << result.errors.toStdString();
    const QString good = script("good.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    EXPECT_EQ(run({good, "--junit", path("no/such/folder/report.xml")}).status, 2);
    // A trace that cannot be written: said, the run goes on, and a run that
    // passed ends with 2. A link to a file is refused, the file it names kept.
    bytesFile("precious.txt", "keep me");
    ASSERT_TRUE(QFile::link(path("precious.txt"), path("t.pcapng")));
    ASSERT_EQ(::mkfifo(path("trace.fifo").toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString trace;
        const char* said;
    } traces[] = {{path("t.pcapng"), "a symbolic link to a file"},
                  {path("trace.fifo"), "no process reads the FIFO"},
                  {path("no/such/folder/t.pcapng"), "No such file"}};
    for (const auto& t : traces) {
        SCOPED_TRACE(t.trace.toStdString());
        result = run({good, "--trace", t.trace});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.lines, QStringList{"vq_beep OK!"}) << "the run went on";
        EXPECT_TRUE(result.errors.contains(t.said)) << result.errors.toStdString();
        EXPECT_EQ(run({failing, "--trace", t.trace}, QString()).status, 1) << "a failed step says more";
    }
    EXPECT_EQ(contents(path("precious.txt")), "keep me");
    EXPECT_TRUE(QFileInfo(path("t.pcapng")).isSymLink());

    // A FIFO nobody reads is said at once, not waited on for ever.
    ASSERT_EQ(::mkfifo(path("unread.fifo").toLocal8Bit().constData(), 0600), 0);
    for (const char* option : {"--junit", "--metrics"}) {
        result = run({good, option, path("unread.fifo")});
        EXPECT_EQ(result.status, 2) << option;
        EXPECT_TRUE(result.errors.contains("no process reads the FIFO")) << result.errors.toStdString();
    }
    // So it is with the metrics, said once however often the run tried to write them.
    result = run({failing, "--metrics", path("no/such/folder/m.prom")}, QString());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors.count("cannot write the metrics"), 1) << result.errors.toStdString();
    EXPECT_EQ(run({good, "--metrics", path("no/such/folder/m.prom")}).status, 2);

    // Characters XML forbids, in the file's name, are left out of the report.
    const QString odd =
        script(QString::fromUtf8("bad\x01\x1Bname.cmd"), {ScriptOperation::plain(OperationKind::FindCard)});
    result = run({odd, "--junit", path("odd.xml")}, QString());
    EXPECT_EQ(result.status, 1);
    const Report report = readReport(path("odd.xml"));
    EXPECT_TRUE(report.valid);
    EXPECT_EQ(report.suiteName, "badname");
}

TEST_F(TaplabRun, CtrlCEndsAfterTheStepInHand) {
    // Once the reader falls silent, each step waits for the library's time-out.
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    OperationScript s;
    while (!s.full())
        s.append(ScriptOperation::plain(OperationKind::TestBeep));
    ASSERT_TRUE(engines::writeCommandFile(path("beeps.cmd"), s));
    for (int interrupts : {1}) {
        SCOPED_TRACE(interrupts);
        QProcess process;
        process.setProcessEnvironment(environment("", com3));
        process.start(QStringLiteral(TAPLAB_RUN), {path("beeps.cmd"), "--port", "COM3", "--passes", "0",
                                                   "--error-ceaseless", "--junit", path("report.xml")});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray seen;
        ASSERT_TRUE(waitForLines(process, QProcess::StandardOutput, 1, seen));
        ASSERT_TRUE(emulator.command("silent"));
        while (!seen.contains("vq_beep Error!")) {
            ASSERT_TRUE(process.waitForReadyRead(30000));
            seen += process.readAll();
        }
        const qsizetype linesAtSignal = seen.count('\n');
        for (int i = 0; i < interrupts; ++i) {
            // Two signals sent at once arrive as one: the second comes once the first is taken.
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        }
        ASSERT_TRUE(process.waitForFinished(30000));
        seen += process.readAllStandardOutput();
        if (interrupts == 1) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_LE(seen.count('\n') - linesAtSignal, 1) << "the step in hand, no more";
            EXPECT_EQ(readReport(path("report.xml")).cases, seen.count('\n')) << "the report holds what ran";
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the second one ends it at once";
        }
        ASSERT_TRUE(emulator.command("answer"));
    }
}

// Ctrl+C or SIGTERM in a run whose steps all passed: the run ends after the
// step in hand with 130, says in which pass, and writes the report of what
// ran. A second signal, while the first waits for a silent reader's step,
// ends the program at once.
TEST_F(TaplabRun, SignalsEndARunAsItsHelpSays) {
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    const QString file = script("beep.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    const struct {
        std::vector<int> sent; // the signals, one after the other
        bool silentReader;
    } cases[] = {{{SIGINT}, false}, {{SIGTERM}, false}, {{SIGINT, SIGINT}, true}, {{SIGTERM, SIGINT}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signals " << c.sent.size() << ", first " << c.sent.front());
        QFile::remove(path("report.xml"));
        QProcess process;
        process.setProcessEnvironment(environment("", com3));
        process.start(QStringLiteral(TAPLAB_RUN),
                      {file, "--port", "COM3", "--passes", "100000", "--junit", path("report.xml")});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray seen;
        ASSERT_TRUE(waitForLines(process, QProcess::StandardOutput, 3, seen));
        if (c.silentReader) {
            ASSERT_TRUE(emulator.command("silent"));
            // A step now waits for its time-out (half a second): both signals come during it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (size_t i = 0; i < c.sent.size(); ++i) {
            // The second once the first is taken (two sent at once arrive as one).
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(static_cast<pid_t>(process.processId()), c.sent[i]);
        }
        ASSERT_TRUE(process.waitForFinished(30000));
        seen += process.readAllStandardOutput();
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        if (c.sent.size() == 1) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 130);
            EXPECT_TRUE(errors.contains(QRegularExpression("interrupted in pass [0-9]+ of 100000")))
                << errors.toStdString();
            const Report report = readReport(path("report.xml"));
            EXPECT_TRUE(report.valid);
            EXPECT_EQ(report.cases, seen.count('\n')) << "the report holds what ran";
            EXPECT_EQ(report.failures, 0);
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the second one ends it at once";
            EXPECT_FALSE(QFile::exists(path("report.xml")));
        }
        ASSERT_TRUE(emulator.command("answer"));
    }
}

TEST_F(TaplabRun, AnEndlessRunKeepsItsMemoryAndReportSmall) {
    const QString file = script("beep.cmd", {ScriptOperation::plain(OperationKind::TestBeep),
                                             ScriptOperation::plain(OperationKind::FindCard)});
    QProcess process;
    QProcessEnvironment env = environment("m1");
    // Freed memory is held back by the address sanitizer; keep that small so that what stays is what is kept.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TAPLAB_RUN), {file, "--passes", "0", "--junit", path("report.xml")});
    ASSERT_TRUE(process.waitForStarted());
    const auto residentKiB = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1LL;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
        return -1LL;
    };
    QByteArray seen;
    int lines = 0;
    const auto runUntil = [&](int count) {
        while (lines < count) {
            if (!process.waitForReadyRead(30000)) return false;
            seen = process.readAllStandardOutput();
            lines += static_cast<int>(seen.count('\n'));
        }
        return true;
    };
    ASSERT_TRUE(runUntil(40000));
    const long long early = residentKiB();
    ASSERT_TRUE(runUntil(240000));
    const long long late = residentKiB();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ASSERT_GT(early, 0);
    EXPECT_LT(late - early, 16 * 1024)
        << "KiB resident after 40,000 and 240,000 steps: " << early << ", " << late;

    QFile report(path("report.xml"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_LT(text.size(), 16 * 1024);
    const Report parsed = parseReport(text);
    EXPECT_EQ(parsed.cases, 2) << "one test case per step";
    EXPECT_TRUE(text.contains("<property name=\"step runs\" value=\"")) << text.left(2000).toStdString();
}

TEST_F(TaplabRun, AReaderGoneIsTriedOnceASecondAndSaidOnce) {
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString file = script("beep.cmd", {ScriptOperation::plain(OperationKind::TestBeep)});
    QProcess process;
    process.setProcessEnvironment(environment("", QString::fromStdString(emulator.path())));
    process.start(QStringLiteral(TAPLAB_RUN), {file, "--port", "COM3", "--passes", "0"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(waitForLines(process, QProcess::StandardOutput, 3, out));
    ASSERT_TRUE(emulator.command("vanish"));
    QByteArray errors;
    ASSERT_TRUE(waitForLines(process, QProcess::StandardError, 1, errors));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    process.setReadChannel(QProcess::StandardOutput);
    out += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(errors.count("the reader does not answer; trying once a second"), 1) << errors.toStdString();
    // Paced: the lines after the reader went are a handful, not thousands.
    EXPECT_LE(out.count("vq_beep Error!"), 3) << out.size();
}

} // namespace
