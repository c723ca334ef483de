#include "engines/command_file.h"

#include "common/bounded_file.h"
#include "common/whole_file.h"
#include "engines/command_file_format.h"

#include <QFile>
#include <QFileInfo>

namespace engines {

CommandFileRead readCommandFile(const QString& path) {
    // A file longer than a full script is refused without reading it all.
    constexpr std::size_t limit = OperationScript::kCapacity * kCommandRecordSize;
    const common::BoundedRead file = common::readBoundedFile(QFile::encodeName(path).toStdString(), limit);
    switch (file.outcome) {
    case common::BoundedRead::Outcome::Read:
        break;
    case common::BoundedRead::Outcome::TooLarge: {
        const QFileInfo info(path);
        const bool records = info.size() % static_cast<qint64>(kCommandRecordSize) == 0;
        return {records ? CommandFileRead::Outcome::TooMany : CommandFileRead::Outcome::BadLength, {}, {}};
    }
    case common::BoundedRead::Outcome::CannotOpen:
    case common::BoundedRead::Outcome::NotRegular:
        return {CommandFileRead::Outcome::CannotOpen, {}, file.error};
    }
    const auto parsed = parseCommandFile(file.bytes);
    if (const auto* script = std::get_if<OperationScript>(&parsed))
        return {CommandFileRead::Outcome::Read, *script, {}};
    return {CommandFileRead::Outcome::BadLength, {}, {}};
}

bool writeCommandFile(const QString& path, const OperationScript& script) {
    const std::vector<std::uint8_t> bytes = formatCommandFile(script);
    return common::writeWholeFile(QFile::encodeName(path).toStdString(),
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .empty();
}

} // namespace engines
