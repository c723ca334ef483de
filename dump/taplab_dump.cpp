// taplab-dump: whole MIFARE One, S70 and FM11RF32 cards to image files and
// back, through any reader the library opens, and images from one format to
// another.
#include "cardrules/block_rules.h"
#include "cli/reader_options.h"
#include "cli/tool_outputs.h"
#include "common/factory_key.h"
#include "common/image_file.h"
#include "common/whole_file.h"
#include "dump/card_transfer.h"
#include "dump/image_diff.h"
#include "dump/write_journal.h"
#include "keys/key_file.h"
#include "readerapi/reader.h"

#include "vqrf32.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using common::CardImage;
using common::CardType;

// Exit statuses.
enum Exit : int {
    Done = 0,
    SectorsLeft = 1, // sectors not read, or not written
    BadUsage = 2,
    BadFile = 3,  // an image or key file that cannot be read, written or used
    NoReader = 4, // the port did not open
    NoCard = 5,
    OtherCard = 6, // not a card with sectors, or not the image's kind
};

const char* const kUsage =
    "Usage: taplab-dump read [reader options] [key options] [--progress] FILE\n"
    "       taplab-dump write [reader options] [key options] [--trailers] [--force] [--no-verify]\n"
    "                         [--journal FILE] [--resume] [--dry-run] [--allow-lock] [--report FILE.json]\n"
    "                         [--show-keys] [--progress] FILE\n"
    "       taplab-dump verify [reader options] [key options] FILE\n"
    "       taplab-dump convert [--type m1|s70|fm11rf32] FROM TO\n"
    "       taplab-dump diff [--json] [--hide-identical] [--type s70|fm11rf32] A B\n"
    "Try taplab-dump --help.";

int fail(int status, const QString& message) {
    std::fprintf(stderr, "taplab-dump: %s\n", qPrintable(message));
    return status;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString sectorList(const std::vector<int>& sectors) {
    QStringList numbers;
    for (int s : sectors)
        numbers << QString::number(s);
    return numbers.join(QStringLiteral(", "));
}

// "the trailer of sector 3", "the trailers of sectors 3, 4".
QString trailersOf(const std::vector<int>& sectors) {
    return (sectors.size() == 1 ? QStringLiteral("the trailer of sector ")
                                : QStringLiteral("the trailers of sectors ")) +
           sectorList(sectors);
}

QString hex(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(readerapi::toHex(bytes));
}

std::optional<dump::SectorKey> keyOf(const QString& digits) {
    static const QRegularExpression twelve(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!twelve.match(digits).hasMatch()) return std::nullopt;
    dump::SectorKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(digits.mid(static_cast<int>(2 * i), 2).toUInt(nullptr, 16));
    return key;
}

// Progress on standard error: one line rewritten on a terminal, a line a
// sector into a file or pipe when asked for (--progress), nothing otherwise.
class ProgressLine {
public:
    ProgressLine(const char* verb, bool asked)
        : verb_(verb), terminal_(isatty(STDERR_FILENO) != 0), shown_(terminal_ || asked) {}
    ~ProgressLine() {
        if (shown_ && terminal_) std::fprintf(stderr, "\n");
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    dump::Progress progress() const {
        if (!shown_) return {};
        return {[this](int sector, int sectors) {
            std::fprintf(stderr, terminal_ ? "\r%s sector %d of %d" : "%s sector %d of %d\n", verb_,
                         sector + 1, sectors);
        }};
    }

private:
    const char* verb_;
    bool terminal_;
    bool shown_;
};

struct Session {
    readerapi::Reader reader;
    dump::CardFound card;
    dump::KeyRing keys;
};

class Program {
public:
    explicit Program(QCommandLineParser& options) : options_(options) {}

    void addOptions() {
        readerOptions_.addTo(options_);
        options_.addOptions({keyFile_, key_, trailers_, force_, noVerify_, journal_, resume_, dryRun_,
                             allowLock_, report_, showKeys_, type_, json_, hideIdentical_, progress_});
    }

    int run() {
        const QStringList arguments = options_.positionalArguments();
        if (arguments.isEmpty()) return fail(BadUsage, QString::fromLatin1(kUsage));
        const QString command = arguments.front();
        const QStringList files = arguments.mid(1);
        if (command != u"read" && command != u"write" && command != u"verify" && command != u"convert" &&
            command != u"diff")
            return fail(BadUsage, QStringLiteral("unknown command \"%1\"\n%2").arg(command, kUsage));
        // An option of another command is a mistake, not something to pass over.
        if (command != u"write" &&
            std::ranges::any_of(writeOnly(), [&](const QCommandLineOption* o) { return options_.isSet(*o); }))
            return fail(BadUsage,
                        QStringLiteral("--trailers, --force, --no-verify, --journal, --resume, --dry-run, "
                                       "--allow-lock, --report and --show-keys are options of write"));
        if (options_.isSet(dryRun_) && options_.isSet(resume_))
            return fail(BadUsage, QStringLiteral("--dry-run writes nothing: there is nothing to resume"));
        if ((command == u"convert" || command == u"verify") && options_.isSet(progress_))
            return fail(BadUsage, QStringLiteral("--progress is an option of read and write"));
        if (command != u"convert" && command != u"diff" && options_.isSet(type_))
            return fail(BadUsage, QStringLiteral("--type is an option of convert and diff"));
        if (command != u"diff" && (options_.isSet(json_) || options_.isSet(hideIdentical_)))
            return fail(BadUsage, QStringLiteral("--json and --hide-identical are options of diff"));
        if (command == u"diff") {
            if (readerOptions_.anySet(options_) || options_.isSet(keyFile_) || options_.isSet(key_) ||
                options_.isSet(progress_))
                return fail(BadUsage, QStringLiteral("diff takes no reader, key or progress options"));
            return diff(files);
        }
        if (command == u"convert") {
            if (readerOptions_.anySet(options_) || options_.isSet(keyFile_) || options_.isSet(key_))
                return fail(BadUsage, QStringLiteral("convert takes no reader or key options"));
            return convert(files);
        }
        if (files.size() != 1) return fail(BadUsage, QStringLiteral("give one image file\n%1").arg(kUsage));
        if (!common::imageFormatOf(files.front().toStdString()))
            return fail(BadUsage,
                        QStringLiteral("%1: the extension says the format: .mfd, .bin, .eml or .json")
                            .arg(files.front()));
        const int status = command == u"read"    ? read(files.front())
                           : command == u"write" ? write(files.front())
                                                 : verify(files.front());
        // A trace that misses exchanges fails a run that did all else: said by the library when it happened.
        return !readerOptions_.finishTrace() && status == Done ? BadUsage : status;
    }

private:
    // Opens the reader and finds the card; a status to end with when it cannot.
    // The image is read or written beside the trace: a trace over it would lose it.
    std::optional<int> start(Session& session, const QString& image) {
        if (const auto wrong = readerOptions_.take(options_)) return fail(BadUsage, *wrong);
        if (const auto same = cli::outputsApart({{QStringLiteral("the image"), image},
                                                 {QStringLiteral("--trace"), readerOptions_.tracePath()}}))
            return fail(BadUsage, *same);
        std::vector<dump::SectorKey> given;
        for (const QString& digits : options_.values(key_)) {
            const auto key = keyOf(digits);
            if (!key)
                return fail(BadUsage,
                            QStringLiteral("--key takes 12 hexadecimal digits, not \"%1\"").arg(digits));
            given.push_back(*key);
        }

        session.reader = readerOptions_.open();
        if (!session.reader.isOpen()) return fail(NoReader, readerOptions_.openFailure(session.reader));
        session.card = dump::findCard(session.reader);
        switch (session.card.outcome) {
        case dump::CardFound::Outcome::Found:
            break;
        case dump::CardFound::Outcome::NoCard: {
            QString message =
                session.card.status == readerapi::status::kNoCard
                    ? QStringLiteral("no card on the reader (status 1)")
                    : QStringLiteral("cannot look for a card: %1").arg(cli::statusText(session.card.status));
            // The emulated reader leaves out an entry of its field it cannot use, a bad image say.
            if (readerOptions_.port() == VQRF32_USB && qEnvironmentVariableIsEmpty("VQRF32_USB") &&
                !qEnvironmentVariableIsEmpty("VQRF32_EMU_CARDS"))
                message += QStringLiteral("; the emulated reader's field is VQRF32_EMU_CARDS=\"%1\", which "
                                          "leaves out what it cannot use: vqrf32-emu --cards \"%1\" says why")
                               .arg(qEnvironmentVariable("VQRF32_EMU_CARDS"));
            return fail(NoCard, message);
        }
        case dump::CardFound::Outcome::NotClassic:
            return fail(OtherCard,
                        QStringLiteral("the card (tag type %1) is not a MIFARE One, S70 or FM11RF32")
                            .arg(session.card.tagType, 4, 16, QChar(u'0')));
        }

        // The key file holds a key for each sector, as the sector key table keeps them.
        if (options_.isSet(keyFile_)) {
            const QString path = options_.value(keyFile_);
            const int rows = common::cardFamily(session.card.type).keyRows;
            const keys::KeyFileRead file = keys::readKeyFile(path, rows);
            if (file.outcome == keys::KeyFileRead::Outcome::CannotOpen)
                return fail(BadFile, QStringLiteral("cannot open the key file %1 (%2)")
                                         .arg(path, QString::fromStdString(file.why)));
            if (file.outcome == keys::KeyFileRead::Outcome::TooShort)
                return fail(BadFile,
                            QStringLiteral("the key file %1 holds fewer than the %2 keys of 12 "
                                           "characters a %3 needs")
                                .arg(path)
                                .arg(rows)
                                .arg(QString::fromLatin1(common::cardFamily(session.card.type).chosenName)));
            for (std::size_t row = 0; row < file.entries.size(); ++row) {
                const auto key = keyOf(file.entries[row]);
                if (!key) {
                    fail(Done, QStringLiteral("%1: key %2 is not 12 hexadecimal digits; not tried")
                                   .arg(path)
                                   .arg(row));
                    continue;
                }
                session.keys.addForSector(static_cast<int>(row), *key);
            }
        }
        for (const auto& key : given)
            session.keys.addForAll(key);
        return std::nullopt;
    }

    // The family and the serial number as block 0 begins.
    static QString cardName(const Session& session) {
        std::array<std::uint8_t, 4> serial{};
        for (std::size_t i = 0; i < serial.size(); ++i)
            serial[i] = static_cast<std::uint8_t>(session.card.serial >> (8 * i));
        return QStringLiteral("%1 card %2")
            .arg(QString::fromLatin1(common::cardFamily(session.card.type).chosenName), hex(serial));
    }

    int read(const QString& path) {
        Session session;
        if (auto status = start(session, path)) return *status;
        dump::ReadReport report;
        {
            const ProgressLine line("reading", options_.isSet(progress_));
            report = dump::readCard(session.reader, session.card, session.keys, line.progress());
        }
        const int sectors = report.image.layout().sectorCount();
        const std::string error = common::writeImageFile(path.toStdString(), report.image);
        if (!error.empty()) return fail(BadFile, text(error));

        std::printf("Read the %s into %s\n", qPrintable(cardName(session)), qPrintable(path));
        std::printf("sectors read: %d of %d\n", report.sectorsRead, sectors);
        std::printf("keys found: %d key A, %d key B\n", report.keysA, report.keysB);
        if (report.retries > 0)
            std::printf("sectors read again after an answer was lost on the line: %d\n", report.retries);
        if (report.cardLost)
            std::printf("the card (or the reader) stopped answering: the sectors after it were not read\n");
        if (report.unreadSectors.empty()) return Done;
        const bool json = common::imageFormatOf(path.toStdString()) == common::ImageFormat::Json;
        std::printf("sectors not read: %s (%s)\n", qPrintable(sectorList(report.unreadSectors)),
                    json ? "their blocks are null in the image"
                         : "their blocks are zeros in the image, which cannot mark them");
        return SectorsLeft;
    }

    int write(const QString& path) {
        const common::ImageParse file = common::readImageFile(path.toStdString());
        if (!file.ok) return fail(BadFile, text(file.error));
        CardImage image = file.image;
        const bool json = common::imageFormatOf(path.toStdString()) == common::ImageFormat::Json;
        if (!json) dump::markZeroTrailersUnread(image);
        const std::vector<int> unread = image.unreadSectors();
        if (!unread.empty() && !options_.isSet(force_))
            return fail(BadFile,
                        QStringLiteral("%1: %2 not read into this image%3; give --force to write the rest")
                            .arg(path,
                                 unread.size() == 1
                                     ? QStringLiteral("sector %1 was").arg(unread.front())
                                     : QStringLiteral("sectors %1 were").arg(sectorList(unread)),
                                 json ? QString() : QStringLiteral(" (its trailer is zeros)")));
        dump::WriteOptions writeOptions;
        writeOptions.trailers = options_.isSet(trailers_);
        if (writeOptions.trailers) {
            const std::vector<int> malformed = dump::sectorsWithMalformedTrailers(image);
            if (!malformed.empty())
                return fail(BadFile,
                            QStringLiteral("%1, %2: %3")
                                .arg(path, trailersOf(malformed), cardrules::malformedAccessBitsMessage()));
            const std::vector<int> unknown = dump::sectorsWithUnknownTrailerKeys(image);
            if (!unknown.empty())
                return fail(BadFile, QStringLiteral(
                                         "%1, %2: the image does not know every key there (key A never "
                                         "reads back, key B only where the card gives it out), and the zeros "
                                         "in their place would replace the card's keys. Nothing was written; "
                                         "without --trailers the data blocks are.")
                                         .arg(path, trailersOf(unknown)));
            const std::vector<int> frozen = dump::sectorsFrozenByTrailers(image);
            if (!frozen.empty() && !options_.isSet(allowLock_) && !options_.isSet(dryRun_))
                return fail(BadFile,
                            QStringLiteral("%1, %2: %3 Nothing was written; give --allow-lock to write "
                                           "it all the same.")
                                .arg(path, trailersOf(frozen), cardrules::freezesSectorMessage()));
        }

        writeOptions.verify = !options_.isSet(noVerify_);
        Session session;
        if (auto status = start(session, path)) return *status;
        if (auto status = fitImage(image, json, session, path)) return *status;

        if (options_.isSet(dryRun_)) return plan(session, image, writeOptions, path);
        const QString reportPath = options_.value(report_);
        if (const auto same = cli::outputsApart({{QStringLiteral("the image"), path},
                                                 {QStringLiteral("--report"), reportPath},
                                                 {QStringLiteral("--trace"), readerOptions_.tracePath()}}))
            return fail(BadUsage, *same);
        // The report holds the plan as the card was before the first write.
        const std::vector<dump::SectorPlan> plans =
            reportPath.isEmpty()
                ? std::vector<dump::SectorPlan>{}
                : dump::planWrite(session.reader, session.card, image, session.keys, writeOptions);

        // The journal beside the image keeps what is done, so that a write cut short can go on.
        const QString journalPath =
            options_.isSet(journal_) ? options_.value(journal_) : path + QStringLiteral(".journal");
        const std::string imageId = dump::WriteJournal::imageId(image);
        std::optional<dump::WriteJournal> journal;
        if (options_.isSet(resume_)) {
            auto resumed =
                dump::WriteJournal::resume(journalPath.toStdString(), imageId, session.card.serial);
            if (auto* why = std::get_if<std::string>(&resumed)) return fail(BadFile, text(*why));
            auto& [opened, state] = std::get<std::pair<dump::WriteJournal, dump::JournalState>>(resumed);
            journal.emplace(std::move(opened));
            writeOptions.done = std::move(state.done);
            writeOptions.keys = std::move(state.keys);
        } else {
            auto started = dump::WriteJournal::start(journalPath.toStdString(), imageId, session.card.serial);
            if (auto* why = std::get_if<std::string>(&started)) return fail(BadFile, text(*why));
            journal.emplace(std::move(std::get<dump::WriteJournal>(started)));
        }
        writeOptions.blockDone = [&](int block) { return journal->blockDone(block); };
        writeOptions.sectorKeys = [&](int sector, const dump::SectorKey& a, const dump::SectorKey& b) {
            return journal->sectorKeys(sector, a, b);
        };

        dump::WriteReport report;
        {
            const ProgressLine line("writing", options_.isSet(progress_));
            report = dump::writeCard(session.reader, session.card, image, session.keys, writeOptions,
                                     line.progress());
        }
        std::printf("Wrote %s to the %s: %d blocks in %d sectors (%s)\n", qPrintable(path),
                    qPrintable(cardName(session)), report.blocksWritten, report.sectorsWritten,
                    writeOptions.trailers ? "data blocks and trailers; block 0 is never written"
                                          : "data blocks only; trailers with --trailers");
        if (!report.skippedSectors.empty())
            std::printf("left as they are (not read into the image): sectors %s\n",
                        qPrintable(sectorList(report.skippedSectors)));
        if (!writeOptions.verify)
            std::printf("not verified (--no-verify): no block was read back\n");
        else
            std::printf("verified: %d blocks read back as written%s\n", report.blocksVerified,
                        writeOptions.trailers ? ", each new trailer's keys proved" : "");
        if (!report.unverified.empty())
            std::printf("written, not verified (their access bits forbid reading them back): blocks %s\n",
                        qPrintable(sectorList(report.unverified)));
        for (const dump::Mismatch& m : report.mismatched)
            std::printf("block %d is not what the image holds: it %s\n", m.block, m.what.c_str());
        if (report.blocksDoneBefore > 0)
            std::printf("resumed: %d blocks were done before, by the journal %s\n", report.blocksDoneBefore,
                        qPrintable(journalPath));
        if (report.cardLost)
            std::printf(
                "the card (or the reader) stopped answering: the sectors after it were not written\n");
        if (report.journalLost)
            std::printf("the journal %s could not be kept: the write stopped there\n",
                        qPrintable(journalPath));
        const bool whole = report.failedSectors.empty() && !report.cardLost && !report.journalLost;
        if (!reportPath.isEmpty()) {
            const std::string why = common::writeWholeFile(
                QFile::encodeName(reportPath).toStdString(),
                writeReportJson(path, session, writeOptions, plans, report, whole ? Done : SectorsLeft)
                    .toStdString());
            if (!why.empty()) {
                fail(BadFile, QStringLiteral("cannot write the report to %1: %2")
                                  .arg(reportPath, QString::fromStdString(why)));
                if (whole) return BadFile;
            }
        }
        if (whole) {
            journal->remove();
            return Done;
        }
        if (!report.failedSectors.empty())
            std::printf("sectors not written (no key, or the card refused a block): %s\n",
                        qPrintable(sectorList(report.failedSectors)));
        std::printf(
            "the journal %s keeps what was done: taplab-dump write --resume%s %s goes on from there\n",
            qPrintable(journalPath),
            options_.isSet(journal_) ? qPrintable(QStringLiteral(" --journal ") + journalPath) : "",
            qPrintable(path));
        return SectorsLeft;
    }

    // What a write would do, sector by sector, found out on the card
    // without writing: 0 when every block to write can be written today.
    int plan(const Session& session, const CardImage& image, const dump::WriteOptions& writeOptions,
             const QString& path) {
        const std::vector<dump::SectorPlan> plans =
            dump::planWrite(session.reader, session.card, image, session.keys, writeOptions);
        std::printf("Plan for writing %s to the %s (nothing is written):\n", qPrintable(path),
                    qPrintable(cardName(session)));
        bool whole = true;
        for (const dump::SectorPlan& p : plans) {
            std::printf("sector %d: ", p.sector);
            if (p.blocks.empty()) {
                std::printf("nothing to write\n");
                continue;
            }
            whole = whole && p.writable;
            if (!p.writable)
                std::printf("%s cannot be written: %s\n", dump::describeBlocks(p.blocks).c_str(),
                            p.why.c_str());
            else
                std::printf("%s with %s; then %s%s\n", dump::describeBlocks(p.blocks).c_str(),
                            p.keyToday.c_str(), p.after.c_str(),
                            p.freezes ? " (its new trailer freezes the sector for good: --allow-lock)" : "");
        }
        return whole ? Done : SectorsLeft;
    }

    // The write as a machine reads it: the plan, and every block written,
    // verified or left alone and why, keys masked unless --show-keys.
    QByteArray writeReportJson(const QString& path, const Session& session,
                               const dump::WriteOptions& writeOptions,
                               const std::vector<dump::SectorPlan>& plans, const dump::WriteReport& report,
                               int status) const {
        const auto key = [&](const dump::SectorKey& bytes) {
            return options_.isSet(showKeys_) ? hex(bytes) : QStringLiteral("************");
        };
        QJsonArray planned;
        for (const dump::SectorPlan& p : plans) {
            QJsonArray blocks;
            for (int b : p.blocks)
                blocks.append(b);
            planned.append(QJsonObject{{"sector", p.sector},
                                       {"blocks", blocks},
                                       {"key", QString::fromStdString(p.keyToday)},
                                       {"writable", p.writable},
                                       {"why", QString::fromStdString(p.why)},
                                       {"after", QString::fromStdString(p.after)},
                                       {"freezes", p.freezes}});
        }
        QJsonArray blocks;
        for (const dump::BlockRecord& r : report.blocks) {
            QJsonObject block{{"block", r.block}, {"outcome", QString::fromStdString(r.outcome)}};
            if (!r.why.empty()) block.insert("why", QString::fromStdString(r.why));
            if (!r.key.empty()) block.insert("key", QString::fromStdString(r.key));
            if (r.keyBytes) block.insert("keyBytes", key(*r.keyBytes));
            blocks.append(block);
        }
        const QJsonObject document{
            {"image", path},
            {"card", cardName(session)},
            {"trailers", writeOptions.trailers},
            {"verified", writeOptions.verify},
            {"keysShown", options_.isSet(showKeys_)},
            {"blocksWritten", report.blocksWritten},
            {"blocksVerified", report.blocksVerified},
            {"sectorsWritten", report.sectorsWritten},
            {"exitStatus", status},
            {"plan", planned},
            {"blocks", blocks},
        };
        return QJsonDocument(document).toJson();
    }

    std::vector<const QCommandLineOption*> writeOnly() const {
        return {&trailers_, &force_,     &noVerify_, &journal_, &resume_,
                &dryRun_,   &allowLock_, &report_,   &showKeys_};
    }

    // Raw bytes do not say which 4 KB card they are of: the card does. A
    // status to end with when the image is of another card.
    static std::optional<int> fitImage(CardImage& image, bool json, const Session& session,
                                       const QString& path) {
        if (!json && image.blocks.size() == common::blankImage(session.card.type).blocks.size())
            image.type = session.card.type;
        if (image.type == session.card.type) return std::nullopt;
        return fail(OtherCard,
                    QStringLiteral("%1 is an image of a %2 card; the card on the reader is a %3")
                        .arg(path, QString::fromLatin1(common::cardFamily(image.type).chosenName),
                             QString::fromLatin1(common::cardFamily(session.card.type).chosenName)));
    }

    // The card against a golden image: 0 when it is the image, 1 with each
    // block that differs.
    int verify(const QString& path) {
        const common::ImageParse file = common::readImageFile(path.toStdString());
        if (!file.ok) return fail(BadFile, text(file.error));
        CardImage image = file.image;
        const bool json = common::imageFormatOf(path.toStdString()) == common::ImageFormat::Json;
        if (!json) dump::markZeroTrailersUnread(image);
        Session session;
        if (auto status = start(session, path)) return *status;
        if (auto status = fitImage(image, json, session, path)) return *status;
        const dump::VerifyReport report = dump::verifyCard(session.reader, session.card, image, session.keys);
        std::printf("Compared the %s with %s: %d blocks (block 0 and blocks not read into the image are not "
                    "compared)\n",
                    qPrintable(cardName(session)), qPrintable(path), report.blocksCompared);
        for (const dump::Difference& d : report.differences)
            std::printf("block %d: %s\n", d.block, d.what.c_str());
        if (report.cardLost)
            std::printf(
                "the card (or the reader) stopped answering: the blocks after it were not compared\n");
        if (report.differences.empty() && !report.cardLost) {
            std::printf("the card is the image\n");
            return Done;
        }
        return SectorsLeft;
    }

    // Two images side by side: 0 equal, 1 they differ, as diff has it.
    int diff(const QStringList& files) {
        if (files.size() != 2) return fail(BadUsage, QStringLiteral("diff takes two files\n%1").arg(kUsage));
        dump::DiffOptions diffOptions;
        diffOptions.json = options_.isSet(json_);
        diffOptions.hideIdentical = options_.isSet(hideIdentical_);
        if (options_.isSet(type_)) {
            diffOptions.type = common::typeForShortName(options_.value(type_).toStdString());
            if (!diffOptions.type || !common::hasImage(*diffOptions.type))
                return fail(BadUsage, QStringLiteral("--type takes m1, s70 or fm11rf32"));
        }
        std::string out, err;
        const int status =
            dump::runDiff(files[0].toStdString(), files[1].toStdString(), diffOptions, out, err);
        std::fputs(out.c_str(), stdout);
        if (!err.empty()) return fail(status, QString::fromStdString(err));
        return status;
    }

    int convert(const QStringList& files) {
        if (files.size() != 2)
            return fail(BadUsage, QStringLiteral("convert takes two files\n%1").arg(kUsage));
        for (const QString& file : files)
            if (!common::imageFormatOf(file.toStdString()))
                return fail(
                    BadUsage,
                    QStringLiteral("%1: the extension says the format: .mfd, .bin, .eml or .json").arg(file));
        std::optional<CardType> type;
        if (options_.isSet(type_)) {
            type = common::typeForShortName(options_.value(type_).toStdString());
            if (!type || !common::hasImage(*type))
                return fail(BadUsage, QStringLiteral("--type takes m1, s70 or fm11rf32"));
        }
        common::ImageParse from = common::readImageFile(files[0].toStdString(), type);
        if (!from.ok) return fail(BadFile, text(from.error));
        const bool fromJson = common::imageFormatOf(files[0].toStdString()) == common::ImageFormat::Json;
        const bool toJson = common::imageFormatOf(files[1].toStdString()) == common::ImageFormat::Json;
        // Into JSON, a sector a raw or .eml image left as zeros becomes one not read, as
        // write takes it; between raw and .eml the bytes go over as they are.
        if (!fromJson && toJson) dump::markZeroTrailersUnread(from.image);
        const std::string error = common::writeImageFile(files[1].toStdString(), from.image);
        if (!error.empty()) return fail(BadFile, text(error));
        std::printf("Converted the %s image %s into %s\n", common::cardFamily(from.image.type).chosenName,
                    qPrintable(files[0]), qPrintable(files[1]));
        const std::vector<int> unread = from.image.unreadSectors();
        if (unread.empty()) return Done;
        if (toJson)
            std::printf("sectors not read: %s (%s)\n", qPrintable(sectorList(unread)),
                        fromJson ? "null in both images"
                                 : "their trailers are zeros: null in the JSON image");
        else
            std::printf("sectors not read: %s (their blocks are zeros in %s, which cannot mark them)\n",
                        qPrintable(sectorList(unread)), qPrintable(files[1]));
        return Done;
    }

    QCommandLineParser& options_;
    cli::ReaderOptions readerOptions_;
    const QCommandLineOption keyFile_{
        QStringLiteral("key-file"),
        QStringLiteral("A key file of the sector key table (*.key): each sector's key is tried on it first."),
        QStringLiteral("file")};
    const QCommandLineOption key_{
        QStringLiteral("key"),
        QStringLiteral("A key of 12 hexadecimal digits to try on every sector (repeatable)."),
        QStringLiteral("hex")};
    const QCommandLineOption trailers_{
        QStringLiteral("trailers"),
        QStringLiteral("write: write the sector trailers (keys and access bits) too.")};
    const QCommandLineOption force_{
        QStringLiteral("force"),
        QStringLiteral("write: write an image with sectors not read (those are left alone).")};
    const QCommandLineOption noVerify_{
        QStringLiteral("no-verify"),
        QStringLiteral("write: do not read back what was written (every block is read back and compared, "
                       "and each new trailer's keys proved, unless this is given).")};
    const QCommandLineOption journal_{
        QStringLiteral("journal"),
        QStringLiteral("write: the journal of the write, FILE (default: the image's name and .journal). Each "
                       "block done goes there, synced to disk, until the card equals the image."),
        QStringLiteral("file")};
    const QCommandLineOption resume_{
        QStringLiteral("resume"),
        QStringLiteral("write: go on with a write cut short, from its journal: the blocks done are left "
                       "alone, the last one written again. A journal of another image or card is refused.")};
    const QCommandLineOption dryRun_{
        QStringLiteral("dry-run"),
        QStringLiteral("write: print the plan, sector by sector (the blocks, the key that writes them as the "
                       "card is today, the access conditions once written), and write nothing.")};
    const QCommandLineOption allowLock_{
        QStringLiteral("allow-lock"),
        QStringLiteral("write: write a trailer whose access bits freeze its sector for good (no key could "
                       "change them again, nor write a data block), which is refused otherwise.")};
    const QCommandLineOption report_{
        QStringLiteral("report"),
        QStringLiteral(
            "write: a JSON report of the write: the plan, and for every block written, verified or "
            "left alone and why, and the key used (masked unless --show-keys). Written whole or not "
            "at all."),
        QStringLiteral("file")};
    const QCommandLineOption showKeys_{QStringLiteral("show-keys"),
                                       QStringLiteral("write: the keys in the report in clear.")};
    const QCommandLineOption progress_{
        QStringLiteral("progress"),
        QStringLiteral("read, write: a line on standard error for each sector done (on a terminal the "
                       "progress is shown anyway).")};
    const QCommandLineOption type_{
        QStringLiteral("type"),
        QStringLiteral("convert, diff: the card of a 4096-byte raw or .eml image, s70 or fm11rf32."),
        QStringLiteral("card")};
    const QCommandLineOption json_{
        QStringLiteral("json"),
        QStringLiteral("diff: one JSON document, for machines, in place of the text.")};
    const QCommandLineOption hideIdentical_{
        QStringLiteral("hide-identical"),
        QStringLiteral("diff: leave out the sectors without a difference.")};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    cli::ignoreBrokenPipes();
    QCoreApplication::setApplicationName(QStringLiteral("taplab-dump"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAPLAB_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(
        QString(QStringLiteral("Reads a whole MIFARE One, S70 or FM11RF32 card into an image file, writes an "
                               "image back to a card\n"
                               "and reads it back, compares a card with an image (verify), converts an "
                               "image from one format to\n"
                               "another, or compares two images (diff: exit status 0 equal, 1 they differ). "
                               "The extension gives the "
                               "format: .mfd or .bin (raw\n"
                               "bytes), .eml (one block a line in hexadecimal), .json (with the keys found "
                               "and the sectors not "
                               "read).\n"
                               "Keys are tried per sector, key A then key B: the key file's key for the "
                               "sector, each --key, then "
                               "the\n"
                               "factory key %1.\n"
                               "Exit status: 0 done, 1 sectors left unread or not written (verify: the card "
                               "is not the image), 2 bad usage, 3 an "
                               "image or key file "
                               "that\n"
                               "cannot be read, written or used, 4 the reader could not be opened, 5 no "
                               "card, 6 a card of another "
                               "kind."))
            .arg(QLatin1StringView(common::kFactoryKeyHex.data(), qsizetype(common::kFactoryKeyHex.size()))));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("read, write, verify or convert."));
    options.addPositionalArgument(QStringLiteral("files"),
                                  QStringLiteral("The image file (convert: from, to; diff: A, B)."),
                                  QStringLiteral("FILE..."));
    Program program(options);
    program.addOptions();
    if (!options.parse(QCoreApplication::arguments()))
        return fail(BadUsage, options.errorText() + u'\n' + kUsage);
    if (options.isSet(QStringLiteral("help"))) options.showHelp(Done);
    if (options.isSet(QStringLiteral("version"))) options.showVersion();
    return program.run();
}
