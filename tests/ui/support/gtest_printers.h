// Readable GoogleTest output for Qt strings and recorded message boxes.
#pragma once

#include "ui/file_request.h"
#include "ui/message.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ui {

inline void PrintTo(const Message& m, std::ostream* os) {
    *os << (m.kind == BoxKind::Application ? "application box" : "window box") << " caption \""
        << m.caption.toStdString() << "\" icon " << static_cast<int>(m.icon) << " buttons "
        << static_cast<int>(m.buttons) << " text \"" << m.text.toStdString() << '"';
}

inline void PrintTo(const FileRequest& r, std::ostream* os) {
    *os << (r.mode == FileRequest::Mode::Open ? "open" : "save") << " \"" << r.fileName.toStdString()
        << "\" suffix \"" << r.defaultSuffix.toStdString() << '"';
}

} // namespace ui
