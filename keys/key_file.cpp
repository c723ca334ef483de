#include "keys/key_file.h"

#include "common/bounded_file.h"
#include "common/whole_file.h"
#include "keys/key_file_format.h"

#include <QFile>

namespace keys {

namespace {

// The largest key table, 64 sectors of twelve characters, is 768 bytes.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

} // namespace

KeyFileRead readKeyFile(const QString& path, int rows) {
    if (rows < 0) return {};
    // Bytes after the rows are let be, but a file far larger than any key table
    // (a device, say) is no key file: it is not read at all.
    const common::BoundedRead file =
        common::readBoundedFile(QFile::encodeName(path).toStdString(), kMaxKeyFileSize);
    if (file.outcome != common::BoundedRead::Outcome::Read)
        return {KeyFileRead::Outcome::CannotOpen, {}, file.error};
    const auto parsed = parseKeyFile(file.bytes, static_cast<std::size_t>(rows));
    if (!parsed) return {KeyFileRead::Outcome::TooShort, {}, {}};
    KeyFileRead read{KeyFileRead::Outcome::Read, {}, {}};
    for (const std::string& entry : *parsed)
        read.entries.push_back(QString::fromLatin1(entry));
    return read;
}

bool writeKeyFile(const QString& path, const std::vector<QString>& entries) {
    std::vector<std::string> bytes;
    for (const QString& entry : entries)
        bytes.push_back(entry.toLatin1().toStdString());
    const std::vector<std::uint8_t> content = formatKeyFile(bytes);

    return common::writeWholeFile(
               QFile::encodeName(path).toStdString(),
               std::string_view(reinterpret_cast<const char*>(content.data()), content.size()))
        .empty();
}

} // namespace keys
