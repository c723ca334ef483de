#include "trace/trace_copy.h"

#include <QFile>
#include <QSaveFile>

#include <cstdint>
#include <cstring>

namespace trace {

namespace {

// Traces are read only this far: a day's soak test stays far below.
constexpr qint64 kLargestTrace = qint64{2} * 1024 * 1024 * 1024;

std::uint32_t word(const QByteArray& bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

qsizetype wholeBlocks(const QByteArray& file) {
    // Each block: type, total length, body, total length again.
    qsizetype at = 0;
    while (file.size() - at >= 12) {
        const std::uint32_t length = word(file, at + 4);
        if (length < 12 || length % 4 != 0 || length > static_cast<std::uint64_t>(file.size() - at)) break;
        if (word(file, at + static_cast<qsizetype>(length) - 4) != length) break;
        at += static_cast<qsizetype>(length);
    }
    return at;
}

std::optional<QString> saveTraceCopy(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the trace %1: %2").arg(from, source.errorString());
    if (source.size() > kLargestTrace) return QStringLiteral("The trace %1 is too large to copy.").arg(from);
    const QByteArray bytes = source.readAll();
    const qsizetype whole = wholeBlocks(bytes);
    if (whole == 0) return QStringLiteral("The trace %1 holds no exchange yet.").arg(from);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes.constData(), whole) != whole ||
        !target.commit())
        return QStringLiteral("Cannot write %1: %2").arg(to, target.errorString());
    return std::nullopt;
}

} // namespace trace
