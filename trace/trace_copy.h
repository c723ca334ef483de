// Saving a copy of a trace file the library is still writing: only its
// whole blocks, so the copy opens cleanly even when a block was being
// written at that moment.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace trace {

// The leading part of a pcapng file made of whole blocks.
qsizetype wholeBlocks(const QByteArray& file);

// Copies the whole blocks of `from` to `to`, written whole or not at all.
// An error message, or nothing when saved.
std::optional<QString> saveTraceCopy(const QString& from, const QString& to);

} // namespace trace
