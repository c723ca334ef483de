// The trace window on the emulated reader: the exchanges listed as they
// happen, keys masked, a filter, the trace saved for Wireshark.
#include "app_fixture.h"
#include "common/factory_key.h"
#include "readerapi/exchange_feed.h"
#include "readerapi/trace.h"
#include "session/command_id.h"
#include "trace/exchange_table.h"
#include "trace/trace_copy.h"
#include "trace/trace_window.h"
#include "tshark.h"
#include "ui/accessibility.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <QBuffer>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using trace::ExchangeTable;

readerapi::Exchange exchange(const char* operation, std::int16_t status = 0, std::int16_t port = VQRF32_USB) {
    readerapi::Exchange e;
    e.operation = operation;
    e.status = status;
    e.port = port;
    e.duration = 1234;
    return e;
}

QStringList column(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

TEST(ExchangeTable, ShowsEachFieldAsTheOperatorReadsIt) {
    const struct {
        readerapi::Exchange e;
        int column;
        const char* shown;
    } cases[] = {
        {exchange("Read"), ExchangeTable::Port, "USB"},
        {exchange("Read", 0, 2), ExchangeTable::Port, "COM3"},
        {exchange("Read", 0), ExchangeTable::Status, "0 success"},
        {exchange("Read", 1), ExchangeTable::Status, "1 no card in the field"},
        {exchange("Read", 8), ExchangeTable::Status, "8 the reader did not answer (link failure)"},
        {exchange("Read", 99), ExchangeTable::Status, "99"},
        {exchange("Read"), ExchangeTable::Duration, "1.234 ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExchangeTable::text(c.e, c.column), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(ExchangeTable, KeepsTheNewestWhenFull) {
    ExchangeTable table(3);
    table.append({exchange("A"), exchange("B")});
    table.append({exchange("C"), exchange("D")});
    EXPECT_EQ(column(table, ExchangeTable::Operation), (QStringList{"B", "C", "D"}));
    table.append({exchange("E"), exchange("F"), exchange("G"), exchange("H")});
    EXPECT_EQ(column(table, ExchangeTable::Operation), (QStringList{"F", "G", "H"}));
    EXPECT_EQ(table.dropped(), 5u);
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.dropped(), 0u);
}

class TraceWindowTest : public AppTest {
protected:
    // A short session with the reader: a key loaded, a good read, a read
    // with no card left in the field.
    static void exerciseReader() {
        vqemu::clearField();
        vqemu::placeCard(vqemu::CardKind::MifareOne);
        const std::string key(common::kFactoryKeyHex);
        const int32_t h = vq_init(VQRF32_USB, 115200);
        ASSERT_GT(h, 0);
        uint32_t serial = 0;
        char text[VQ_BLOCK_HEX_SIZE];
        EXPECT_EQ(vq_load_key_hex(h, 0, 1, "A1B2C3D4E5F6"), VQ_OK);
        EXPECT_EQ(vq_load_key_hex(h, 0, 1, key.c_str()), VQ_OK);
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_OK);
        EXPECT_EQ(vq_authentication(h, 0, 1), VQ_OK);
        EXPECT_EQ(vq_read_hex(h, 4, text), VQ_OK);
        vqemu::clearField();
        EXPECT_EQ(vq_card(h, 0, &serial), VQ_NO_CARD);
        vq_exit(h);
    }

    QTemporaryDir dir;
};

TEST_F(TraceWindowTest, ListsEveryExchangeKeysMaskedAndSavesTheTraceForWireshark) {
    trace::TraceWindow window(nullptr, QString());
    ASSERT_FALSE(window.traceFile().isEmpty()) << "the window keeps a trace of its own";
    exerciseReader();
    window.refresh();

    const QStringList operations = column(window.shown(), ExchangeTable::Operation);
    EXPECT_EQ(operations.count(QStringLiteral("LoadKey")), 2);
    EXPECT_EQ(operations.count(QStringLiteral("Read")), 1);
    EXPECT_EQ(operations.count(QStringLiteral("Card")), 2);
    const QString arguments = column(window.shown(), ExchangeTable::Arguments).join(u'\n');
    EXPECT_FALSE(arguments.contains(QStringLiteral("a1b2c3d4e5f6"), Qt::CaseInsensitive))
        << arguments.toStdString();
    EXPECT_TRUE(arguments.contains(QStringLiteral("000000000000"))) << arguments.toStdString();
    EXPECT_TRUE(
        column(window.shown(), ExchangeTable::Status).contains(QStringLiteral("1 no card in the field")));
    EXPECT_EQ(window.summary(), QStringLiteral("%1 exchanges, %1 shown").arg(operations.size()));

    window.filterEdit.setText(QStringLiteral("read"));
    EXPECT_EQ(column(window.shown(), ExchangeTable::Operation), QStringList{QStringLiteral("Read")});
    EXPECT_EQ(window.summary(), QStringLiteral("%1 exchanges, 1 shown").arg(operations.size()));
    EXPECT_EQ(ui::accessibilityGaps(window), QStringList{});

    const QString saved = dir.filePath(QStringLiteral("saved.pcapng"));
    ASSERT_EQ(window.saveTo(saved), std::nullopt);
    const std::string missing = tracetest::tsharkMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    const auto asked = tracetest::tshark(saved.toStdString(), "-Y 'vqrf32.kind == 1' -T fields -e vqrf32.op");
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(operations.size())) << "the same exchanges as listed";
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QByteArray::fromHex("A1B2C3D4E5F6")));

    // Exchanges that come while a filter is set meet it; an emptied filter
    // shows them all again, in columns as wide as they were.
    exerciseReader();
    window.refresh();
    EXPECT_EQ(column(window.shown(), ExchangeTable::Operation), QStringList(2, QStringLiteral("Read")));
    const int statusWidth = window.view.columnWidth(ExchangeTable::Status);
    window.filterEdit.clear();
    EXPECT_EQ(window.shown().rowCount(), 2 * operations.size());
    EXPECT_EQ(window.summary(), QStringLiteral("%1 exchanges, %1 shown").arg(2 * operations.size()));
    EXPECT_EQ(window.view.columnWidth(ExchangeTable::Status), statusWidth);
}

TEST_F(TraceWindowTest, SavesTheTraceTheEnvironmentStartedAndLeavesItRunning) {
    const QString running = dir.filePath(QStringLiteral("running.pcapng"));
    ASSERT_EQ(vq_trace_start(running.toUtf8().constData(), 0), VQ_OK);
    {
        trace::TraceWindow window(nullptr, running);
        EXPECT_EQ(window.traceFile(), running);
        exerciseReader();
        const QString saved = dir.filePath(QStringLiteral("saved.pcapng"));
        ASSERT_EQ(window.saveTo(saved), std::nullopt);
        EXPECT_GT(QFile(saved).size(), 0);
    }
    const qint64 before = QFile(running).size();
    exerciseReader();
    vq_trace_flush();
    EXPECT_GT(QFile(running).size(), before) << "the trace goes on once the window has closed";
    vq_trace_stop();
}

TEST_F(TraceWindowTest, ClearEmptiesTheListAndStartsTheOwnTraceAfresh) {
    trace::TraceWindow window(nullptr, QString());
    exerciseReader();
    window.refresh();
    window.clearButton.click();
    EXPECT_EQ(window.shown().rowCount(), 0);
    exerciseReader();
    window.refresh();
    const int rows = window.shown().rowCount();
    const QString saved = dir.filePath(QStringLiteral("saved.pcapng"));
    ASSERT_EQ(window.saveTo(saved), std::nullopt);
    EXPECT_EQ(tracetest::tshark(saved.toStdString(), "-Y 'vqrf32.kind == 1'").size(),
              static_cast<std::size_t>(rows));
}

// The window's trace rotated (here within small files, for speed): the
// summary says how many exchanges left the file, and Save joins the files
// kept, oldest first, into one pcapng that holds the newest exchanges.
TEST_F(TraceWindowTest, SavesARotatedTraceNewestLastAndSaysWhatLeftTheFile) {
    trace::TraceWindow window(nullptr, QString());
    ASSERT_TRUE(readerapi::limitTrace(3, 4096));
    const int32_t h = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(h, 0);
    constexpr int kBeeps = 400;
    for (int i = 1; i <= kBeeps; ++i)
        ASSERT_EQ(vq_beep(h, static_cast<std::uint16_t>(i)), VQ_OK);
    vq_exit(h);
    window.refresh();
    const std::uint64_t dropped = readerapi::traceDropped();
    ASSERT_GT(dropped, 0u);
    EXPECT_TRUE(
        window.summary().endsWith(QStringLiteral("; %1 older ones dropped from the trace file").arg(dropped)))
        << window.summary().toStdString();

    const QString saved = dir.filePath(QStringLiteral("saved.pcapng"));
    ASSERT_EQ(window.saveTo(saved), std::nullopt);
    ASSERT_TRUE(tracetest::tsharkMissing().empty());
    EXPECT_EQ(tracetest::tshark(saved.toStdString(), "-Y '_ws.malformed || _ws.lua.error'"),
              std::vector<std::string>{});
    const auto durations = tracetest::tshark(
        saved.toStdString(), "-Y 'vqrf32.kind == 1 && vqrf32.op == \"Beep\"' -T fields -e vqrf32.duration");
    ASSERT_FALSE(durations.empty());
    EXPECT_EQ(durations.back(), std::to_string(kBeeps));
    for (std::size_t i = 1; i < durations.size(); ++i)
        ASSERT_EQ(std::stoi(durations[i]), std::stoi(durations[i - 1]) + 1) << "at " << i;
    EXPECT_EQ(durations.size() + dropped, static_cast<std::size_t>(kBeeps) + 1) << "and the opening Hello";
}

TEST_F(TraceWindowTest, ASecondWatcherIsRefusedAndSaysSo) {
    readerapi::ExchangeFeed other;
    ASSERT_TRUE(other.start());
    trace::TraceWindow window(nullptr, QString());
    EXPECT_TRUE(window.summary().startsWith(QStringLiteral("Another watcher")))
        << window.summary().toStdString();
    exerciseReader();
    EXPECT_FALSE(other.take().empty()) << "the first watcher goes on hearing";
}

TEST_F(TraceWindowTest, OpensOnceFromTheMoreMenu) {
    QAction* entry = nullptr;
    for (QAction* menu : frame->menuBar()->actions())
        if (menu->text() == QStringLiteral("More(&M)"))
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Protocol Trace(&P)")) entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    entry->trigger();
    const auto windows = frame->findChildren<trace::TraceWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->isVisible());

    // Escape ends it, and its watcher with it.
    QTest::keyClick(windows.front(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->findChildren<trace::TraceWindow*>().isEmpty());
    readerapi::ExchangeFeed next;
    EXPECT_TRUE(next.start()) << "the library's watcher is free again";
    entry->trigger();
    EXPECT_EQ(frame->findChildren<trace::TraceWindow*>().size(), 1) << "and the command opens a new one";
}

qint64 wholeBlocks(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return trace::wholeBlocks(buffer, bytes.size());
}

// A copy taken while the library writes a block holds the blocks before it.
TEST(TraceCopy, KeepsOnlyWholeBlocks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pcapng"));
    ASSERT_EQ(vq_trace_start(path.toUtf8().constData(), 0), VQ_OK);
    vqemu::clearField();
    const int32_t h = vq_init(VQRF32_USB, 115200);
    uint32_t serial = 0;
    vq_card(h, 0, &serial);
    vq_exit(h);
    vq_trace_stop();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    ASSERT_EQ(wholeBlocks(whole), whole.size());

    // Every cut inside the last block leaves the blocks before it.
    QByteArray withoutLast = whole;
    qsizetype lastStart = 0;
    for (qsizetype cut = whole.size() - 1; cut > 0; --cut)
        if (wholeBlocks(whole.left(cut)) != cut)
            continue;
        else {
            lastStart = cut;
            break;
        }
    ASSERT_GT(lastStart, 0);
    for (qsizetype cut = lastStart; cut < whole.size(); ++cut)
        EXPECT_EQ(wholeBlocks(whole.left(cut)), lastStart) << cut;
    // A block whose length is nonsense ends the copy there.
    QByteArray broken = whole;
    broken[lastStart + 4] = '\x03';
    EXPECT_EQ(wholeBlocks(broken), lastStart);

    EXPECT_TRUE(
        trace::saveTraceCopy(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("x")))
            .has_value());
    EXPECT_TRUE(
        trace::saveTraceCopy(path, dir.filePath(QStringLiteral("no/such/folder/x.pcapng"))).has_value());
}

// pcapng blocks as a writer of the given byte order makes them.
class BlockWriter {
public:
    explicit BlockWriter(bool bigEndian) : big_(bigEndian) {}
    // A section header, an interface of our link type, then `records` time-outs.
    QByteArray section(int records) const {
        QByteArray out =
            block(0x0A0D0D0A, word(0x1A2B3C4D) + half(1) + half(0) + word(0xFFFFFFFF) + word(0xFFFFFFFF));
        out += block(1, half(147) + half(0) + word(0));
        for (int i = 0; i < records; ++i) {
            // Version 1, kind 3 (a time-out), port 0, handle 1 + i: our record is
            // little-endian whatever the file's order.
            QByteArray record = QByteArray::fromHex("0103000000000000");
            record += static_cast<char>(1 + i);
            record += QByteArray(3, '\0');
            out += block(6, word(0) + word(0) + word(static_cast<std::uint32_t>(i)) + word(12) + word(12) +
                                record);
        }
        return out;
    }

private:
    QByteArray word(std::uint32_t v) const {
        QByteArray b(4, '\0');
        big_ ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    }
    QByteArray half(std::uint16_t v) const {
        QByteArray b(2, '\0');
        big_ ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    }
    QByteArray block(std::uint32_t type, const QByteArray& body) const {
        const auto total = static_cast<std::uint32_t>(body.size() + 16); // with the end of options
        return word(type) + word(total) + body + word(0) + word(total);
    }
    bool big_;
};

// A trace from a machine of the other byte order, and sections of either
// order one after the other: each section's lengths read in its own order.
TEST(TraceCopy, ReadsEachSectionInItsOwnByteOrder) {
    const QByteArray big = BlockWriter(true).section(2);
    const QByteArray little = BlockWriter(false).section(1);
    const QByteArray both = big + little;
    EXPECT_EQ(wholeBlocks(big), big.size());
    EXPECT_EQ(wholeBlocks(both), both.size());
    // Cut inside the last record of each section: the blocks before it stay.
    const qsizetype record = 8 + 20 + 12 + 4 + 4; // type, length, packet, end of options, length
    EXPECT_EQ(wholeBlocks(both.left(big.size() - 5)), big.size() - record);
    EXPECT_EQ(wholeBlocks(both.left(both.size() - 5)), both.size() - record);
    // A section header of neither order ends the copy there.
    QByteArray unknown = both;
    unknown[big.size() + 8] = '\x5A';
    EXPECT_EQ(wholeBlocks(unknown), big.size());

    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("t.pcapng"));
    const QString to = dir.filePath(QStringLiteral("copy.pcapng"));
    QFile file(from);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(both.left(both.size() - 5));
    file.close();
    ASSERT_EQ(trace::saveTraceCopy(from, to), std::nullopt);
    ASSERT_TRUE(tracetest::tsharkMissing().empty());
    EXPECT_EQ(tracetest::tshark(to.toStdString(), "-T fields -e vqrf32.kind -e vqrf32.handle"),
              (std::vector<std::string>{"3\t1", "3\t2"}));
}

} // namespace
