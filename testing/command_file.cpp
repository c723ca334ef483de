#include "testing/command_file.h"

#include "testing/command_file_format.h"

#include <QFile>
#include <QSaveFile>

namespace engines {

CommandFileRead readCommandFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A file longer than a full script is refused without reading it all.
    constexpr qint64 limit = OperationScript::kCapacity * kCommandRecordSize;
    if (file.size() > limit) {
        const bool records = file.size() % static_cast<qint64>(kCommandRecordSize) == 0;
        return {records ? CommandFileRead::Outcome::TooMany : CommandFileRead::Outcome::BadLength, {}};
    }
    const QByteArray bytes = file.readAll();
    const auto parsed = parseCommandFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   static_cast<std::size_t>(bytes.size())));
    if (const auto* script = std::get_if<OperationScript>(&parsed))
        return {CommandFileRead::Outcome::Read, *script};
    return {CommandFileRead::Outcome::BadLength, {}};
}

bool writeCommandFile(const QString& path, const OperationScript& script) {
    const std::vector<std::uint8_t> bytes = formatCommandFile(script);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file.commit();
}

} // namespace engines
