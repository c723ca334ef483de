#include "trace/trace_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cstdint>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace trace {

namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A; // the same in either byte order
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
// What is read at once: a copy holds no more than this of a trace in memory.
constexpr qint64 kPiece = 256 * 1024;
// A rotation while the files are being opened renames them under us; it
// comes every few seconds at most, so a second attempt nearly always does.
constexpr int kOpenAttempts = 5;

// Bytes of a file through a buffer of at most kPiece, refilled where asked.
class Pieces {
public:
    explicit Pieces(QIODevice& device) : device_(device) {}

    // n <= kPiece bytes at `at`; null when the file does not hold them.
    const uchar* at(qint64 at, qint64 n) {
        if (at < start_ || at + n > start_ + buffer_.size()) {
            buffer_.resize(kPiece);
            const qint64 got = device_.seek(at) ? device_.read(buffer_.data(), kPiece) : -1;
            buffer_.resize(got > 0 ? got : 0);
            start_ = at;
            if (n > buffer_.size()) return nullptr;
        }
        return reinterpret_cast<const uchar*>(buffer_.constData()) + (at - start_);
    }

private:
    QIODevice& device_;
    QByteArray buffer_;
    qint64 start_ = 0;
};

struct OpenedFile {
    std::unique_ptr<QFile> file;
    qint64 size = 0;
};

bool sameFile(const QString& name, const QFile& opened) {
    struct stat byName = {};
    struct stat byHandle = {};
    return ::stat(QFile::encodeName(name).constData(), &byName) == 0 &&
           ::fstat(opened.handle(), &byHandle) == 0 && byName.st_dev == byHandle.st_dev &&
           byName.st_ino == byHandle.st_ino;
}

// The trace's files opened oldest first, all as one moment left them: once
// open, a rotation no longer changes what they hold.
std::optional<std::vector<OpenedFile>> openTrace(const QString& from, QString& error) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const QStringList names = traceFiles(from);
        if (names.isEmpty()) { // gone, or between its renaming and its new start
            QFile missing(from);
            missing.open(QIODevice::ReadOnly);
            error = QStringLiteral("Cannot read the trace %1: %2").arg(from, missing.errorString());
            continue;
        }
        std::vector<OpenedFile> files;
        for (const QString& name : names) {
            auto file = std::make_unique<QFile>(name);
            if (!file->open(QIODevice::ReadOnly)) {
                error = QStringLiteral("Cannot read the trace %1: %2").arg(name, file->errorString());
                if (QFileInfo::exists(name)) return std::nullopt;
                break; // renamed or deleted by a rotation meanwhile
            }
            const qint64 size = file->size();
            files.push_back({std::move(file), size});
        }
        bool still = files.size() == static_cast<std::size_t>(names.size()) && traceFiles(from) == names;
        for (std::size_t i = 0; still && i < files.size(); ++i)
            still = sameFile(names[static_cast<qsizetype>(i)], *files[i].file);
        if (still) return files;
        error = QStringLiteral("The trace %1 kept changing while its files were being opened.").arg(from);
    }
    return std::nullopt;
}

} // namespace

qint64 wholeBlocks(QIODevice& file, qint64 size) {
    // Each block: type, total length, body, total length again.
    Pieces pieces(file);
    std::optional<bool> bigEndian; // none before the first section header
    const auto word = [&](const uchar* p) {
        return *bigEndian ? qFromBigEndian<std::uint32_t>(p) : qFromLittleEndian<std::uint32_t>(p);
    };
    qint64 at = 0;
    while (size - at >= 12) {
        const uchar* head = pieces.at(at, 12);
        if (!head) break;
        if (qFromLittleEndian<std::uint32_t>(head) == kSectionHeader) {
            const auto magic = qFromLittleEndian<std::uint32_t>(head + 8);
            if (magic == kByteOrderMagic)
                bigEndian = false;
            else if (magic == qbswap(kByteOrderMagic))
                bigEndian = true;
            else
                break;
        } else if (!bigEndian) {
            break;
        }
        const std::uint32_t length = word(head + 4);
        if (length < 12 || length % 4 != 0 || length > size - at) break;
        const uchar* tail = pieces.at(at + length - 4, 4);
        if (!tail || word(tail) != length) break;
        at += length;
    }
    return at;
}

QStringList traceFiles(const QString& file) {
    QStringList files;
    if (!QFileInfo::exists(file)) return files;
    files << file;
    for (int age = 1; QFileInfo::exists(QStringLiteral("%1.%2").arg(file).arg(age)); ++age)
        files.prepend(QStringLiteral("%1.%2").arg(file).arg(age));
    return files;
}

std::optional<QString> saveTraceCopy(const QString& from, const QString& to) {
    QString error;
    auto files = openTrace(from, error);
    if (!files) return error;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(to, target.errorString());
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 copied = 0;
    for (OpenedFile& f : *files) {
        const qint64 whole = wholeBlocks(*f.file, f.size);
        if (!f.file->seek(0))
            return QStringLiteral("Cannot read the trace %1: %2")
                .arg(f.file->fileName(), f.file->errorString());
        for (qint64 done = 0; done < whole;) {
            const qint64 got = f.file->read(piece.data(), std::min(kPiece, whole - done));
            if (got <= 0)
                return QStringLiteral("Cannot read the trace %1: %2")
                    .arg(f.file->fileName(), f.file->errorString());
            if (target.write(piece.constData(), got) != got)
                return QStringLiteral("Cannot write %1: %2").arg(to, target.errorString());
            done += got;
        }
        copied += whole;
    }
    if (copied == 0) return QStringLiteral("The trace %1 holds no exchange yet.").arg(from);
    if (!target.commit()) return QStringLiteral("Cannot write %1: %2").arg(to, target.errorString());
    return std::nullopt;
}

} // namespace trace
