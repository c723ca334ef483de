// Saving a copy of a trace the library is still writing: its files oldest
// first, each only as far as its whole blocks go, so that the copy opens
// cleanly even when a block was being written at that moment. Read and
// written a piece at a time, however large the trace.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace trace {

// How far the leading whole blocks of a pcapng file go within its first
// `size` bytes, each section's blocks read in the byte order its section
// header gives.
qint64 wholeBlocks(QIODevice& file, qint64 size);

// The files of a trace that exist, oldest first: FILE.n ... FILE.1, FILE.
QStringList traceFiles(const QString& file);

// Copies the whole blocks of a trace's files, oldest first, into one pcapng
// file (a section each), written whole or not at all. An error message, or
// nothing when saved.
std::optional<QString> saveTraceCopy(const QString& from, const QString& to);

} // namespace trace
