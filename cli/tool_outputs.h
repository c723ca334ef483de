// What every command-line tool does with the files and pipes it writes to: a
// reader that goes away (a pipe closed by `head`, a capture stopped) ends that
// output only, and no two outputs share one file.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace cli {

// A write to a pipe nobody reads fails with EPIPE instead of killing the
// tool: the run goes on and its reports are still written. Once, at start.
void ignoreBrokenPipes();

// The outputs a tool was given, each as its option and path ("-" is standard
// output, empty is not given). The usage message when two of them name one
// file, however spelt (a relative path, ./, a symbolic link).
std::optional<QString> outputsApart(const std::vector<std::pair<QString, QString>>& outputs);

} // namespace cli
