#include "session/reader_text.h"

#include "common/gbk_text.h"

namespace session {

ReaderText readerText(const QString& text) {
    auto converted = common::toGbk(text.toStdString());
    if (auto* bytes = std::get_if<std::string>(&converted)) return {std::move(*bytes), std::nullopt};
    return {{}, notInGbkMessage(QString::fromStdString(std::get<common::NotInGbk>(converted).character))};
}

QString notInGbkMessage(const QString& character) {
    return QStringLiteral(
               "“%1” cannot be sent: the reader's code page, GBK, has no such character. Nothing was sent.")
        .arg(character);
}

QString fromReaderText(std::string_view bytes) {
    return QString::fromStdString(common::fromGbk(bytes));
}

} // namespace session
