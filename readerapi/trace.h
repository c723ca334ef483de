// The library's protocol trace, started and stopped by our programs.
#pragma once

#include <cstdint>
#include <string>

namespace readerapi {

// vq_trace_start: every exchange from now on to a pcapng file, keys masked
// unless kept. False when the file cannot be written (the library says why
// on standard error).
bool startTrace(const std::string& path, bool keepKeys = false);
// vq_trace_stop: false when the file does not hold every exchange (the trace
// could not be written at some point; the library said why then).
bool stopTrace();
// vq_trace_flush: the records waiting to the file now.
void flushTrace();
// vq_trace_limit: the running trace keeps its latest `files` files of at
// most `bytesPerFile` each (FILE, FILE.1 ...). False when none runs or the
// bound is refused.
bool limitTrace(std::uint32_t files, std::uint64_t bytesPerFile);
// vq_trace_dropped: the exchanges that went with the files the running
// trace deleted.
std::uint64_t traceDropped();

} // namespace readerapi
