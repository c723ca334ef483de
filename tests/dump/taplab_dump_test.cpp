// taplab-dump as people run it: the program, started by the tests, on its own
// emulated reader (a field from an image) or on vqrf32-emu over a serial line.
#include "cardrules/access_conditions.h"
#include "common/access_bits.h"
#include "common/image_file.h"
#include "emu_process.h"
#include "keys/key_file.h"
#include "readerapi/reader.h"
#include "ser2net_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

using common::CardImage;
using common::CardType;

struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// The emulated card's memory as taplab-dump reads it: serial D43C518A, the
// factory key everywhere.
CardImage defaultCard() {
    CardImage image = common::blankImage(CardType::MifareOne);
    image.blocks[0] = {0x8A, 0x51, 0x3C, 0xD4, 0x33, 0x08, 0x04, 0x00,
                       'T',  'A',  'P',  'L',  'A',  'B',  '2',  '6'};
    image.serial = {0x8A, 0x51, 0x3C, 0xD4};
    for (int s = 0; s < 16; ++s)
        image.blocks[static_cast<std::size_t>(4 * s + 3)] = {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B, 0xFF, 0x07,
                                                             0x80, 0x69, 0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B};
    return image;
}

void setKeys(CardImage& image, int sector, const std::array<std::uint8_t, 6>& key) {
    auto& trailer = image.blocks[static_cast<std::size_t>(4 * sector + 3)];
    std::ranges::copy(key, trailer.begin());
    std::ranges::copy(key, trailer.begin() + 10);
}

class TaplabDump : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    std::string spath(const QString& name) const { return path(name).toStdString(); }

    QString save(const QString& name, const CardImage& image) const {
        EXPECT_EQ(common::writeImageFile(spath(name), image), "");
        return path(name);
    }

    QString saveBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    CardImage load(const QString& name) const {
        const auto read = common::readImageFile(spath(name));
        EXPECT_TRUE(read.ok) << read.error;
        return read.image;
    }

    // Runs the program with the emulated reader's field set to `cards`; COM5 is a port that never opens.
    Outcome run(const QStringList& arguments, const QString& cards = QStringLiteral("m1"),
                const QString& com3 = {}) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VQRF32_EMU_CARDS"), cards);
        environment.insert(QStringLiteral("VQRF32_COM5"), QStringLiteral("/nonexistent/tty"));
        if (!com3.isEmpty()) environment.insert(QStringLiteral("VQRF32_COM3"), com3);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TAPLAB_DUMP), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        Outcome result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = QString::fromUtf8(process.readAllStandardOutput());
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(TaplabDump, ReadsTheDefaultCardIntoEveryFormat) {
    for (const QString name : {"card.json", "card.eml", "card.mfd", "card.bin"}) {
        SCOPED_TRACE(name.toStdString());
        const Outcome result = run({"read", path(name)});
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.output, "Read the MIFARE ONE card 8A513CD4 into " + path(name) +
                                     "\nsectors read: 16 of 16\nkeys found: 16 key A, 16 key B\n");
        EXPECT_EQ(load(name).bytes(), defaultCard().bytes());
    }
    EXPECT_EQ(load("card.json").keys[15].b, (common::FoundKey{true, {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B}}));
}

TEST_F(TaplabDump, ProgressOnStandardErrorOnlyWhenAsked) {
    const auto lines = [](const char* verb, int sectors) {
        QString all;
        for (int s = 1; s <= sectors; ++s)
            all += QStringLiteral("%1 sector %2 of %3\n").arg(QLatin1StringView(verb)).arg(s).arg(sectors);
        return all;
    };
    // Not a terminal: nothing without --progress, the report on standard output either way.
    const Outcome quiet = run({"read", path("quiet.json")});
    EXPECT_EQ(quiet.errors, "");
    const Outcome read = run({"read", "--progress", path("card.json")});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.errors, lines("reading", 16));
    EXPECT_EQ(read.output, QString(quiet.output).replace("quiet.json", "card.json"));

    const Outcome written = run({"write", "--progress", path("card.json")}, QStringLiteral("s70"));
    EXPECT_EQ(written.status, 6) << "an image of another card: refused before the pass";
    EXPECT_EQ(written.errors.count(u'\n'), 1);
    EXPECT_EQ(run({"read", path("s70.mfd")}, QStringLiteral("s70")).status, 0);
    const Outcome s70 = run({"write", "--progress", path("s70.mfd")}, QStringLiteral("s70"));
    EXPECT_EQ(s70.status, 0);
    EXPECT_EQ(s70.errors, lines("writing", 40));

    EXPECT_EQ(run({"convert", "--progress", path("card.json"), path("card.eml")}).status, 2);
}

TEST_F(TaplabDump, SectorsUnderOtherKeysAndUnknownKeys) {
    constexpr std::array<std::uint8_t, 6> given = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    constexpr std::array<std::uint8_t, 6> unknown = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    CardImage card = defaultCard();
    setKeys(card, 1, given);
    setKeys(card, 2, unknown);
    card.blocks[4].fill(0x44);
    const QString cards = "m1:@" + save("card.mfd", card);

    // Without the key: sectors 1 and 2 are not read.
    Outcome result = run({"read", path("plain.json")}, cards);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.contains("sectors read: 14 of 16\n")) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("sectors not read: 1, 2 (their blocks are null in the image)\n"));

    // With it, on the command line or in a key file, only sector 2 is left.
    ASSERT_TRUE(keys::writeKeyFile(path("keys.key"), std::vector<QString>(16, "5E2D9C417A0B")));
    std::vector<QString> entries(16, QStringLiteral("5E2D9C417A0B"));
    entries[1] = QStringLiteral("112233445566");
    ASSERT_TRUE(keys::writeKeyFile(path("sector1.key"), entries));
    for (const QStringList& keyOptions :
         {QStringList{"--key", "112233445566"}, QStringList{"--key", "000000000000", "--key", "112233445566"},
          QStringList{"--key-file", path("sector1.key")}}) {
        SCOPED_TRACE(keyOptions.join(' ').toStdString());
        result = run(QStringList{"read"} + keyOptions + QStringList{path("card.json")}, cards);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Read the MIFARE ONE card 8A513CD4 into " + path("card.json") +
                                     "\nsectors read: 15 of 16\nkeys found: 15 key A, 15 key B\n"
                                     "sectors not read: 2 (their blocks are null in the image)\n");
        const CardImage image = load("card.json");
        EXPECT_EQ(image.unreadSectors(), std::vector<int>{2});
        EXPECT_EQ(image.keys[1].a, (common::FoundKey{true, given}));
        EXPECT_EQ(image.blocks[4], card.blocks[4]);
        EXPECT_EQ(image.blocks[7], card.blocks[7]);
    }
    // Raw files cannot mark what was not read, and the summary says so.
    result = run({"read", "--key", "112233445566", path("partial.eml")}, cards);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.contains(
        "sectors not read: 2 (their blocks are zeros in the image, which cannot mark them)\n"));
    EXPECT_EQ(load("partial.eml").blocks[8], common::ImageBlock{});
    // Written back, its trailer of zeros tells the sector was not read.
    result = run({"write", "--key", "112233445566", path("partial.eml")}, cards);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors,
              "taplab-dump: " + path("partial.eml") +
                  ": sector 2 was not read into this image (its trailer is zeros); give --force to "
                  "write the rest\n");

    // An unread image is written back only with --force; a key file too short is refused.
    result = run({"write", "--port", "COM5", path("card.json")}, cards);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors, "taplab-dump: " + path("card.json") +
                                 ": sector 2 was not read into this image; give --force to write the rest\n");
    result = run({"write", "--force", "--key", "112233445566", path("card.json")}, cards);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains("left as they are (not read into the image): sectors 2\n"));
    QFile shortFile(path("sector1.key"));
    ASSERT_TRUE(shortFile.resize(12 * 15));
    result = run({"read", "--key-file", path("sector1.key"), path("card.json")}, cards);
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.errors.contains("holds fewer than the 16 keys")) << result.errors.toStdString();
}

TEST_F(TaplabDump, WritesAnImageBackOverASerialLine) {
    vqemu::EmuProcess emulator({"--cards", "s70"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    const QStringList port{"--port", "COM3"};
    ASSERT_EQ(run(QStringList{"read"} + port + QStringList{path("card.eml")}, "", com3).status, 0);

    CardImage image = load("card.eml");
    const CardImage original = image;
    image.blocks[0].fill(0xEE);   // never written
    image.blocks[5].fill(0x55);   // sector 1
    image.blocks[250].fill(0x25); // a large sector of the S70
    image.blocks[7][0] = 0x01;    // key A of sector 1: a trailer
    save("changed.mfd", image);
    Outcome result = run(QStringList{"write"} + port + QStringList{path("changed.mfd")}, "", com3);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.output,
              "Wrote " + path("changed.mfd") +
                  " to the MIFARE1 S70 card 8A513CD4: 215 blocks in 40 sectors (data blocks "
                  "only; trailers with --trailers)\nverified: 215 blocks read back as written\n");
    ASSERT_EQ(run(QStringList{"read"} + port + QStringList{path("back.json")}, "", com3).status, 0);
    CardImage back = load("back.json");
    EXPECT_EQ(back.blocks[0], original.blocks[0]);
    EXPECT_EQ(back.blocks[5], image.blocks[5]);
    EXPECT_EQ(back.blocks[250], image.blocks[250]);
    EXPECT_EQ(back.blocks[7], original.blocks[7]);

    // With --trailers the new key A is on the card: the default key no longer opens sector 1.
    result = run(QStringList{"write", "--trailers"} + port + QStringList{path("changed.mfd")}, "", com3);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_TRUE(
        result.output.contains(": 255 blocks in 40 sectors (data blocks and trailers; block 0 is never "
                               "written)\nverified: 255 blocks read back as written, each new trailer's keys "
                               "proved\n"));
    result =
        run(QStringList{"read", "--key", "012D9C417A0B"} + port + QStringList{path("back.json")}, "", com3);
    EXPECT_EQ(result.status, 0) << result.output.toStdString();
    back = load("back.json");
    EXPECT_EQ(back.keys[1].a.bytes, (std::array<std::uint8_t, 6>{0x01, 0x2D, 0x9C, 0x41, 0x7A, 0x0B}));
    image.blocks[0] = original.blocks[0];
    EXPECT_EQ(back.bytes(), image.bytes());

    // A malformed trailer stops the write before anything reaches the card.
    image.blocks[11][7] ^= 0x10;
    image.blocks[9].fill(0x99);
    save("malformed.json", image);
    result = run(QStringList{"write", "--trailers"} + port + QStringList{path("malformed.json")}, "", com3);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors,
              "taplab-dump: " + path("malformed.json") +
                  ", the trailer of sector 2: The access bits of this trailer do not match their "
                  "inverted copy: the card would lock the sector for good. Nothing was written.\n");
    ASSERT_EQ(
        run(QStringList{"read", "--key", "012D9C417A0B"} + port + QStringList{path("back.json")}, "", com3)
            .status,
        0);
    EXPECT_EQ(load("back.json").blocks[9], original.blocks[9]);
}

// Every block written is read back: one the card acknowledges and does not
// keep (a worn cell) fails the write by its number; --no-verify says that
// nothing was read back.
TEST_F(TaplabDump, WriteReadsEveryBlockBackAndNamesOneThatDidNotTake) {
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    const QStringList port{"--port", "COM3"};
    ASSERT_EQ(run(QStringList{"read"} + port + QStringList{path("card.json")}, "", com3).status, 0);
    CardImage image = load("card.json");
    const CardImage original = image;
    image.blocks[5].fill(0x55);
    image.blocks[6].fill(0x66);
    save("changed.json", image);
    ASSERT_TRUE(emulator.command("stuck 5"));

    Outcome result = run(QStringList{"write"} + port + QStringList{path("changed.json")}, "", com3);
    EXPECT_EQ(result.status, 1) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("verified: 46 blocks read back as written\n"))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("block 5 is not what the image holds: it reads " +
                                       QString::fromStdString(readerapi::toHex(original.blocks[5])) +
                                       ", not " + QString(32, u'5') + "\n"))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("sectors not written (no key, or the card refused a block): 1\n"));

    // The report says it block by block, keys masked unless asked for.
    for (const bool shown : {false, true}) {
        QStringList arguments{"write", "--report", path("report.json")};
        if (shown) arguments << "--show-keys";
        EXPECT_EQ(run(arguments + port + QStringList{path("changed.json")}, "", com3).status, 1);
        QFile file(path("report.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray blocks = report["blocks"].toArray();
        ASSERT_EQ(blocks.size(), 64);
        EXPECT_EQ(blocks[0]["outcome"].toString(), "left alone");
        EXPECT_EQ(blocks[0]["why"].toString(), "the manufacturer's block is never written");
        EXPECT_EQ(blocks[3]["why"].toString(), "trailers are written with --trailers");
        EXPECT_EQ(blocks[4]["outcome"].toString(), "verified");
        EXPECT_EQ(blocks[4]["key"].toString(), "A");
        EXPECT_EQ(blocks[4]["keyBytes"].toString(), shown ? "5E2D9C417A0B" : "************");
        EXPECT_EQ(blocks[5]["outcome"].toString(), "differs");
        EXPECT_TRUE(blocks[5]["why"].toString().startsWith("it reads "))
            << blocks[5]["why"].toString().toStdString();
        EXPECT_EQ(report["plan"].toArray().size(), 16);
        EXPECT_EQ(report["exitStatus"].toInt(), 1);
    }

    result = run(QStringList{"write", "--no-verify"} + port + QStringList{path("changed.json")}, "", com3);
    EXPECT_EQ(result.status, 0) << "nothing read back, nothing found wrong";
    EXPECT_TRUE(result.output.contains("not verified (--no-verify): no block was read back\n"));
    EXPECT_EQ(run(QStringList{"read", "--no-verify"} + port + QStringList{path("x.json")}, "", com3).status,
              2);
}

// A write cut short by the card leaving the field mid-write, with the torn
// block left as it was or as written, goes on from its journal to a card
// equal to the image; a journal of another card or image is refused.
TEST_F(TaplabDump, AWriteCutShortGoesOnFromItsJournal) {
    CardImage image = defaultCard();
    for (int block : {4, 5, 6, 8, 9, 60})
        image.blocks[static_cast<std::size_t>(block)].fill(static_cast<std::uint8_t>(block));
    image.blocks[7][0] = 0x01; // sector 1 gets a key A of its own
    const QString file = save("new.json", image);
    const QString journal = file + ".journal";
    const QStringList port{"--port", "COM3"};
    for (const char* leaves : {"old", "new"}) {
        SCOPED_TRACE(leaves);
        vqemu::EmuProcess emulator({"--cards", "m1"});
        ASSERT_TRUE(emulator.started());
        const QString com3 = QString::fromStdString(emulator.path());
        // Writes go 1, 2, 3 (sector 0's trailer), 4, 5, 6...: the one after five more, block 6, is torn.
        ASSERT_TRUE(emulator.command(std::string("tear ") + leaves + " 5"));
        Outcome result = run(QStringList{"write", "--trailers"} + port + QStringList{file}, "", com3);
        EXPECT_EQ(result.status, 1) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains("the journal " + journal +
                                           " keeps what was done: taplab-dump write "
                                           "--resume " +
                                           file + " goes on from there\n"))
            << result.output.toStdString();
        ASSERT_TRUE(QFile::exists(journal));

        // Not while the card is away, nor for another card.
        vqemu::EmuProcess another({"--cards", "m1:0A1B2C3D"});
        ASSERT_TRUE(another.started());
        result = run(QStringList{"write", "--trailers", "--resume"} + port + QStringList{file}, "",
                     QString::fromStdString(another.path()));
        EXPECT_EQ(result.status, 3);
        EXPECT_TRUE(result.errors.contains("the journal " + journal +
                                           " is of the card 8A513CD4, not of this one, "
                                           "3D2C1B0A"))
            << result.errors.toStdString();

        ASSERT_TRUE(emulator.command("back"));
        result = run(QStringList{"write", "--trailers", "--resume"} + port + QStringList{file}, "", com3);
        EXPECT_EQ(result.status, 0) << result.output.toStdString() << result.errors.toStdString();
        EXPECT_TRUE(
            result.output.contains("resumed: 4 blocks were done before, by the journal " + journal + "\n"))
            << result.output.toStdString();
        EXPECT_FALSE(QFile::exists(journal)) << "the card equals the image: the journal goes";
        ASSERT_EQ(run(QStringList{"read", "--key", "012D9C417A0B"} + port + QStringList{path("back.json")},
                      "", com3)
                      .status,
                  0);
        EXPECT_EQ(load("back.json").bytes(), image.bytes());
    }

    // A journal of an image that has changed since is refused.
    vqemu::EmuProcess emulator({"--cards", "m1"});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    ASSERT_TRUE(emulator.command("tear old 1"));
    ASSERT_EQ(run(QStringList{"write"} + port + QStringList{file}, "", com3).status, 1);
    image.blocks[10].fill(0x10);
    save("new.json", image);
    ASSERT_TRUE(emulator.command("back"));
    const Outcome result = run(QStringList{"write", "--resume"} + port + QStringList{file}, "", com3);
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.errors.contains("the journal " + journal +
                                       " is of another image (or the image changed since)"))
        << result.errors.toStdString();
    const Outcome none =
        run(QStringList{"write", "--resume"} + port + QStringList{save("other.json", image)}, "", com3);
    EXPECT_EQ(none.status, 3);
    EXPECT_TRUE(none.errors.contains("no journal at " + path("other.json") + ".journal: nothing to resume"))
        << none.errors.toStdString();
}

// The access bits C1 C2 C3 of the data groups and of the trailer, into a trailer with the factory keys.
void setAccess(CardImage& image, int sector, std::uint8_t data, std::uint8_t trailer) {
    auto& t = image.blocks[static_cast<std::size_t>(4 * sector + 3)];
    const auto bits = common::encodeAccessBits({data, data, data, trailer});
    std::ranges::copy(bits, t.begin() + 6);
}

// --dry-run tells per sector what a write would do and writes nothing; a
// trailer that would freeze its sector is refused without --allow-lock.
TEST_F(TaplabDump, APlanBeforeTheFirstWriteAndTrailersThatFreeze) {
    CardImage card = defaultCard();
    setAccess(card, 4, 0b010, 0b011); // read-only data: no key writes sector 4 today
    const QString cards = "m1:@" + save("card.mfd", card);
    CardImage image = card;
    image.blocks[5].fill(0x55);
    image.blocks[16].fill(0x16);
    setAccess(image, 2, 0b010, 0b111); // read-only data whose access bits no key can change: frozen
    const QString file = save("image.json", image);

    Outcome result = run({"write", "--trailers", "--dry-run", file}, cards);
    EXPECT_EQ(result.status, 1) << result.output.toStdString() << result.errors.toStdString();
    EXPECT_TRUE(result.output.startsWith("Plan for writing " + file +
                                         " to the MIFARE ONE card 8A513CD4 (nothing is written):\n"
                                         "sector 0: blocks 1-3 with key A; then data: read A|B, write A|B"))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QRegularExpression(
        "\nsector 2: blocks 8-11 with key A; then data: read A\\|B;[^\n]* \\(its new trailer "
        "freezes the sector for good: --allow-lock\\)\n")))
        << result.output.toStdString();
    EXPECT_TRUE(
        result.output.contains("\nsector 4: blocks 16-19 cannot be written: block 16: its access bits let "
                               "no key known write it\n"))
        << result.output.toStdString();
    ASSERT_EQ(run({"read", path("after.mfd")}, cards).status, 0);
    EXPECT_EQ(load("after.mfd").bytes(), card.bytes()) << "a plan writes nothing";

    result = run({"write", "--trailers", file}, cards);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors,
              "taplab-dump: " + file +
                  ", the trailer of sector 2: The access bits of this trailer freeze its sector for "
                  "good: no key could change them again, nor write a data block. Nothing was "
                  "written; give --allow-lock to write it all the same.\n");
    result = run({"write", "--trailers", "--allow-lock", file}, cards);
    EXPECT_EQ(result.status, 1) << "sector 4 stays read-only: " << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("sectors not written (no key, or the card refused a block): 4\n"))
        << result.output.toStdString();
    EXPECT_EQ(run({"write", "--dry-run", "--resume", file}, cards).status, 2);
}

// diff as a shell script uses it: the exit status says equal or not, --json
// is for machines, and the card options of the other commands are refused.
TEST_F(TaplabDump, DiffSetsTwoImagesSideBySide) {
    const CardImage before = defaultCard();
    CardImage after = before;
    after.blocks[5].fill(0x55);
    const QString a = save("before.json", before), b = save("after.mfd", after);
    Outcome result = run({"diff", a, b});
    EXPECT_EQ(result.status, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains("1 of 64 blocks differ")) << result.output.toStdString();
    EXPECT_EQ(run({"diff", a, save("same.eml", before)}).status, 0);
    result = run({"diff", "--json", "--hide-identical", a, b});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(result.output.toUtf8()).isObject()) << result.output.toStdString();
    EXPECT_EQ(run({"diff", a, path("missing.json")}).status, 3);
    EXPECT_EQ(run({"diff", a}).status, 2);
    EXPECT_EQ(run({"diff", "--port", "COM3", a, b}).status, 2);
    EXPECT_EQ(run({"read", "--json", path("x.json")}).status, 2);
}

// verify holds the card to a golden image: equal, a data block, access bits
// and a key that differ, each named by block; no card is status 5.
TEST_F(TaplabDump, VerifyComparesTheCardWithAGoldenImage) {
    CardImage golden = defaultCard();
    golden.blocks[4].fill(0x44);
    const QString cards = "m1:@" + save("golden.mfd", golden);
    Outcome result = run({"verify", path("golden.mfd")}, cards);
    EXPECT_EQ(result.status, 0) << result.output.toStdString() << result.errors.toStdString();
    EXPECT_EQ(result.output, "Compared the MIFARE ONE card 8A513CD4 with " + path("golden.mfd") +
                                 ": 63 blocks (block 0 and blocks not read into the image are not compared)\n"
                                 "the card is the image\n");

    CardImage other = golden;
    other.blocks[9].fill(0x99); // data
    other.blocks[11][6] = 0x78; // access bits of sector 2: FF078069 -> 78778869
    other.blocks[11][7] = 0x77;
    other.blocks[11][8] = 0x88;
    other.blocks[15][0] = 0x01; // key A of sector 3
    save("other.json", other);
    result = run({"verify", path("other.json")}, cards);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.contains("block 9: reads 00000000000000000000000000000000, the image holds " +
                                       QString(32, u'9') + "\n"))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("block 11: access bytes read FF078069, the image holds 78778869\n"))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("block 15: key A of the image does not authenticate\n"))
        << result.output.toStdString();
    EXPECT_FALSE(result.output.contains("the card is the image"));

    EXPECT_EQ(run({"verify", path("golden.mfd")}, "").status, 5);
    EXPECT_EQ(run({"verify", "--trailers", path("golden.mfd")}, cards).status, 2);
}

// A reader behind a serial device server: ser2net with RFC 2217 in front of
// the emulator's line, which starts at 9600 baud; the library sets it to the
// 115200 the tool opens at.
TEST_F(TaplabDump, ReadsACardThroughSer2netWithRfc2217) {
    vqemu::EmuProcess emulator({"--pty", "--cards", "s70"});
    ASSERT_TRUE(emulator.started());
    vqemu::Ser2netProcess server(emulator.path(), vqemu::Ser2netProcess::freePort(),
                                 vqemu::Ser2netProcess::Mode::Rfc2217, 9600);
    ASSERT_TRUE(server.started()) << server.error();
    const Outcome result =
        run({"read", "--port", "COM3", path("card.json")}, "", QString::fromStdString(server.deviceString()));
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.output, "Read the MIFARE1 S70 card 8A513CD4 into " + path("card.json") +
                                 "\nsectors read: 40 of 40\nkeys found: 40 key A, 40 key B\n");
    EXPECT_EQ(load("card.json").blocks.size(), 256u);
}

TEST_F(TaplabDump, ASectorReadInPartIsNeverWrittenBackAsZeros) {
    // Sector 1: block 5 reads and writes with key B only, and key B is not the factory key,
    // so a read without it leaves block 5 out while blocks 4, 6 and the trailer read with key A.
    constexpr std::array<std::uint8_t, 6> keyB = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    CardImage card = defaultCard();
    auto& trailer = card.blocks[7];
    std::ranges::copy(cardrules::AccessConditions({0, 3, 0, 3}).encode(), trailer.begin() + 6);
    std::ranges::copy(keyB, trailer.begin() + 10);
    card.blocks[4].fill(0x44);
    card.blocks[5].fill(0x55);
    vqemu::EmuProcess emulator({"--cards", "m1:@" + save("card.mfd", card).toStdString()});
    ASSERT_TRUE(emulator.started());
    const QString com3 = QString::fromStdString(emulator.path());
    const QStringList port{"--port", "COM3"};
    const auto cardNow = [&] {
        const Outcome result = run(
            QStringList{"read", "--key", "112233445566"} + port + QStringList{path("now.json")}, "", com3);
        EXPECT_EQ(result.status, 0) << result.output.toStdString();
        return load("now.json");
    };

    for (const QString name : {"part.mfd", "part.eml", "part.json"}) {
        SCOPED_TRACE(name.toStdString());
        Outcome result = run(QStringList{"read"} + port + QStringList{path(name)}, "", com3);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.contains("sectors not read: 1 (")) << result.output.toStdString();
        const CardImage image = load(name);
        if (name.endsWith(".json")) {
            EXPECT_EQ(image.blocks[4], card.blocks[4]) << "JSON keeps what was read";
        } else {
            for (std::size_t b = 4; b < 8; ++b)
                EXPECT_EQ(image.blocks[b], common::ImageBlock{}) << "block " << b;
        }
        // Even with the key that opens block 5, nothing of the sector is written without --force.
        result =
            run(QStringList{"write", "--key", "112233445566"} + port + QStringList{path(name)}, "", com3);
        EXPECT_EQ(result.status, 3);
        EXPECT_TRUE(result.errors.contains("sector 1 was not read into this image"))
            << result.errors.toStdString();
        EXPECT_EQ(cardNow().blocks[5], card.blocks[5]);
        result =
            run(QStringList{"write", "--force", "--key", "112233445566"} + port + QStringList{path(name)}, "",
                com3);
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains("left as they are (not read into the image): sectors 1\n"));
        const CardImage back = cardNow();
        EXPECT_EQ(back.blocks[4], card.blocks[4]);
        EXPECT_EQ(back.blocks[5], card.blocks[5]);
    }
    // The same sector converted from JSON into raw bytes.
    ASSERT_EQ(run({"convert", path("part.json"), path("conv.bin")}).status, 0);
    EXPECT_EQ(load("conv.bin").blocks[7], common::ImageBlock{});
    EXPECT_EQ(load("conv.bin").blocks[4], common::ImageBlock{});
}

TEST_F(TaplabDump, BadFilesAreRefusedBeforeTheReaderIsOpened) {
    // COM5 never opens: a bad file must be found before the port is tried (status 3, not 4).
    QByteArray json = "{\"card\": \"m1\", \"blocks\": [";
    for (int b = 0; b < 64; ++b)
        json += b ? ",null" : "null";
    json += "]}";
    struct Case {
        QString name;
        QByteArray content;
        QString message;
    };
    const Case cases[] = {
        {"empty.mfd", {}, "empty.mfd: the file is 0 bytes long: an image holds 1024 bytes"},
        {"short.bin", QByteArray(1023, '\0'), "short.bin: the file is 1023 bytes long"},
        {"huge.mfd", QByteArray(5 * 1024 * 1024, '\0'), "huge.mfd is larger than 64 KiB"},
        {"bad.eml", QByteArray(32, 'G') + '\n', "bad.eml: line 1 is not a block of 32 hexadecimal digits"},
        {"shape.json", "{\"card\": \"m1\", \"blocks\": {}}",
         "shape.json: \"blocks\" must be a list of blocks"},
        {"text.json", "card image", "text.json: not a JSON card image: line 1: not JSON"},
        {"unread.json", json, "sectors 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 were not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Outcome result = run({"write", "--port", "COM5", saveBytes(c.name, c.content)});
        EXPECT_EQ(result.status, 3);
        EXPECT_TRUE(result.errors.startsWith("taplab-dump: ")) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(c.message)) << result.errors.toStdString();
        EXPECT_EQ(result.output, "");
    }
    const Outcome missing = run({"write", "--port", "COM5", path("missing.eml")});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(missing.errors.contains("cannot open " + path("missing.eml")));
    const Outcome unwritable = run({"read", path("no/such/folder.json")});
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_TRUE(unwritable.errors.contains("cannot write " + path("no/such/folder.json")));
}

TEST_F(TaplabDump, UsageReaderAndCardStatuses) {
    const QString s70 = save("s70.json", common::blankImage(CardType::MifareS70));
    const QString fifo = path("keys.fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = saveBytes("huge.key", QByteArray(1 << 20, '0'));
    struct Case {
        QStringList arguments;
        QString cards;
        int status;
        QString message;
    };
    const Case cases[] = {
        {{}, "m1", 2, "Usage: taplab-dump read"},
        {{"dump", "x.json"}, "m1", 2, "unknown command \"dump\""},
        {{"read"}, "m1", 2, "give one image file"},
        {{"read", "card.txt"}, "m1", 2, "card.txt: the extension says the format: .mfd, .bin, .eml or .json"},
        {{"read", "--key", "12345", "x.json"}, "m1", 2, "--key takes 12 hexadecimal digits, not \"12345\""},
        {{"read", "--port", "COM21", "x.json"}, "m1", 2, "--port takes USB or COM1 to COM20"},
        {{"read", "--port", "COM1-COM4", "x.json"}, "m1", 2, "--port takes USB or COM1 to COM20"},
        {{"read", "--port", "COM1", "--port", "COM2", "x.json"}, "m1", 2, "--port is given once"},
        {{"read", "--rs485", "255", "x.json"}, "m1", 2, "--rs485 takes a reader address from 0 to 254"},
        {{"read", "--frob", "x.json"}, "m1", 2, "Unknown option 'frob'."},
        {{"convert", "a.mfd"}, "m1", 2, "convert takes two files"},
        {{"read", "--trailers", "x.json"},
         "m1",
         2,
         "--trailers, --force, --no-verify, --journal, --resume, --dry-run, --allow-lock, --report and "
         "--show-keys are options of write"},
        {{"write", "--type", "s70", "x.json"}, "m1", 2, "--type is an option of convert"},
        {{"convert", "--key", "112233445566", "a.mfd", "b.eml"},
         "m1",
         2,
         "convert takes no reader or key options"},
        {{"convert", "--type", "light", "a.mfd", "b.eml"}, "m1", 2, "--type takes m1, s70 or fm11rf32"},
        {{"read", "--port", "COM5", "x.json"},
         "m1",
         4,
         "cannot open the reader on COM5: /nonexistent/tty: no such device (-2)"},
        {{"read", "x.json"}, "", 5, "no card on the reader (status 1)\n"},
        {{"read", "x.json"},
         "m1:@/nonexistent.json",
         5,
         "no card on the reader (status 1); the emulated reader's field is "
         "VQRF32_EMU_CARDS=\"m1:@/nonexistent.json\", which leaves out what it cannot use: vqrf32-emu "
         "--cards "
         "\"m1:@/nonexistent.json\" says why"},
        {{"read", "x.json"},
         "ultralight",
         6,
         "the card (tag type 0044) is not a MIFARE One, S70 or FM11RF32"},
        {{"write", s70},
         "m1",
         6,
         "s70.json is an image of a MIFARE1 S70 card; the card on the reader is a MIFARE ONE"},
        {{"read", "--key-file", "/nonexistent.key", "x.json"},
         "m1",
         3,
         "cannot open the key file /nonexistent.key"},
        // Key files that would hang or grow without end are refused from a bounded read.
        {{"read", "--key-file", "/dev/zero", "x.json"}, "m1", 3, "/dev/zero is not a regular file"},
        {{"read", "--key-file", fifo, "x.json"}, "m1", 3, "keys.fifo is not a regular file"},
        {{"read", "--key-file", huge, "x.json"}, "m1", 3, "huge.key is larger than 64 KiB"},
        {{"read", "--baud", "9601", "x.json"},
         "m1",
         2,
         "--baud takes 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600 or 115200"},
        {{"read", "--baud", "0x2580", "x.json"}, "m1", 2, "--baud takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome result = run(c.arguments, c.cards);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.errors.contains(c.message)) << result.errors.toStdString();
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.output.startsWith("taplab-dump 7.")) << version.output.toStdString();
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.contains("Exit status: 0 done, 1 sectors left unread or not written"));
}

TEST_F(TaplabDump, ConvertsBetweenFormatsByteForByte) {
    CardImage image = common::blankImage(CardType::Fm11rf32);
    for (std::size_t b = 0; b < image.blocks.size(); ++b)
        image.blocks[b].fill(static_cast<std::uint8_t>(b));
    image.blocks[0][5] = 0x53; // the FM11RF32's selection size, as its block 0 holds it
    std::copy_n(image.blocks[0].begin(), 4, image.serial.begin());
    save("card.mfd", image);
    for (auto [from, to] : {std::pair{"card.mfd", "card.eml"}, std::pair{"card.eml", "card.json"},
                            std::pair{"card.json", "back.bin"}}) {
        const Outcome result = run({"convert", path(from), path(to)});
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.output, "Converted the FM11RF32 image " + path(from) + " into " + path(to) + "\n");
    }
    QFile original(path("card.mfd")), back(path("back.bin"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), original.readAll());
    EXPECT_EQ(load("card.json").type, CardType::Fm11rf32);

    // --type says which 4 KB card raw bytes are of; an image with unread sectors loses the mark.
    ASSERT_EQ(run({"convert", "--type", "s70", path("card.mfd"), path("s70.json")}).status, 0);
    EXPECT_EQ(load("s70.json").type, CardType::MifareS70);
    CardImage partial = common::blankImage(CardType::MifareOne);
    partial.unread[8] = 1;
    save("partial.json", partial);
    const Outcome result = run({"convert", path("partial.json"), path("partial.mfd")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.contains("sectors not read: 2 (their blocks are zeros in " +
                                       path("partial.mfd") + ", which cannot mark them)\n"));

    // Into JSON, a sector a raw or .eml image holds as zeros is one not read, as write takes it.
    CardImage zeros = defaultCard();
    for (std::size_t b = 8; b < 12; ++b)
        zeros.blocks[b] = {};
    save("zeros.eml", zeros);
    const Outcome toJson = run({"convert", path("zeros.eml"), path("zeros.json")});
    EXPECT_EQ(toJson.status, 0);
    EXPECT_TRUE(
        toJson.output.contains("sectors not read: 2 (their trailers are zeros: null in the JSON image)\n"))
        << toJson.output.toStdString();
    EXPECT_EQ(load("zeros.json").unreadSectors(), std::vector<int>{2});
    EXPECT_EQ(run({"write", "--port", "COM5", path("zeros.json")}).status, 3)
        << "not written without --force";
    ASSERT_EQ(run({"convert", path("zeros.eml"), path("zeros.bin")}).status, 0);
    EXPECT_EQ(load("zeros.bin").bytes(), zeros.bytes()) << "raw to raw: the bytes as they are";
}

TEST_F(TaplabDump, TrailersWithKeysTheImageDoesNotKnowAreNotWritten) {
    // Sector 3 opens with key B only (key B not readable): key A is never found.
    CardImage card = defaultCard();
    auto& trailer = card.blocks[15];
    std::ranges::copy(std::array<std::uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, trailer.begin());
    const auto access = cardrules::AccessConditions({0, 0, 0, 3}).encode();
    std::ranges::copy(access, trailer.begin() + 6);
    const QString cards = "m1:@" + save("card.mfd", card);
    Outcome result = run({"read", path("card.json")}, cards);
    ASSERT_EQ(result.status, 0) << result.output.toStdString();
    const CardImage image = load("card.json");
    EXPECT_FALSE(image.keys[3].a.known);
    EXPECT_TRUE(image.keys[3].b.known);

    // Refused before the reader is opened (COM5 never opens).
    result = run({"write", "--trailers", "--port", "COM5", path("card.json")}, cards);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors,
              "taplab-dump: " + path("card.json") +
                  ", the trailer of sector 3: the image does not know every key there (key A "
                  "never reads back, key B only where the card gives it out), and the zeros in "
                  "their place would replace the card's keys. Nothing was written; without "
                  "--trailers the data blocks are.\n");
    EXPECT_EQ(run({"write", path("card.json")}, cards).status, 0);
    // Raw bytes know no keys: their trailers are taken as they stand.
    EXPECT_EQ(run({"write", "--trailers", "--key", "112233445566", path("card.mfd")}, cards).status, 0);
}

} // namespace
