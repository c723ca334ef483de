#include "keys/key_file.h"

#include "keys/key_file_format.h"

#include <QFile>
#include <QSaveFile>

namespace keys {

KeyFileRead readKeyFile(const QString& path, int rows) {
    QFile file(path);
    if (rows < 0 || !file.open(QIODevice::ReadOnly)) return {};
    // Only what the rows need is read, however long the file is.
    const qint64 needed = static_cast<qint64>(rows) * static_cast<qint64>(kKeyFileEntrySize);
    const QByteArray bytes = file.read(needed);
    const auto parsed = parseKeyFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())),
                                     static_cast<std::size_t>(rows));
    if (!parsed) return {KeyFileRead::Outcome::TooShort, {}};
    KeyFileRead read{KeyFileRead::Outcome::Read, {}};
    for (const std::string& entry : *parsed)
        read.entries.push_back(QString::fromLatin1(entry));
    return read;
}

bool writeKeyFile(const QString& path, const std::vector<QString>& entries) {
    std::vector<std::string> bytes;
    for (const QString& entry : entries)
        bytes.push_back(entry.toLatin1().toStdString());
    const std::vector<std::uint8_t> content = formatKeyFile(bytes);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<qint64>(content.size()));
    return file.commit();
}

} // namespace keys
