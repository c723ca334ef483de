// Texts typed for the reader or a card, and texts read back: GBK bytes on
// the reader's side (see common/gbk_text.h), QString on ours.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace session {

// The GBK bytes of a text, or the message that refuses a character GBK
// cannot hold (then nothing is to be sent).
struct ReaderText {
    std::string bytes;
    std::optional<QString> refusal;
};
ReaderText readerText(const QString& text);

// The message that refuses a character GBK cannot hold.
QString notInGbkMessage(const QString& character);

// Bytes from the reader or a card as text.
QString fromReaderText(std::string_view bytes);

} // namespace session
