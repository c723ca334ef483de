// The library's protocol trace, started and stopped by our programs.
#pragma once

#include <string>

namespace readerapi {

// vq_trace_start: every exchange from now on to a pcapng file, keys masked
// unless kept. False when the file cannot be written (the library says why
// on standard error).
bool startTrace(const std::string& path, bool keepKeys = false);
void stopTrace();

} // namespace readerapi
