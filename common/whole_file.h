// Every file the program and its tools write is written whole or not at all,
// by this one writer: reports, metrics, results, card images, key files,
// command files.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Writes `bytes` to `path`. A regular file is replaced by a new one written
// beside it, synced and renamed over it, so that a reader sees the old file
// or the new one, never part of either, and a failure leaves the old file
// as it was. A file replaced keeps its permissions (it may hold keys), and
// a symbolic link stays a link: the file it names is the one replaced. What
// is not a regular file is written in place, never replaced: a device, a
// FIFO (one nobody reads fails at once rather than waiting), and "-" or the
// file the program's own standard output or error goes to, written through
// that descriptor after what is there. "" when written, else the system's
// reason ("Permission denied", "no process reads the FIFO").
std::string writeWholeFile(const std::string& path, std::string_view bytes);

// All of `data` to the descriptor, a write interrupted by a signal taken up
// again; false (errno set) when it cannot.
bool writeAll(int fd, std::string_view data);

} // namespace common
