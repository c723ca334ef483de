// What the emulator's control API may do to the library core, and nothing
// more: read and clear the call log, inject failures into the C operations,
// and close every handle. The core's own classes stay private to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::hooks {

// ---- The call log ----

// The most recent calls kept.
inline constexpr size_t kCallLogLimit = 4096;

struct LoggedCall {
    std::string operation;
    std::vector<std::string> args;
    int32_t result = 0;
};

// Off until turned on; turning it off empties it.
void setCallLogging(bool on);
// Oldest first.
std::vector<LoggedCall> callLog();
void clearCallLog();

// ---- Injected failures ----

// What a C operation returns: a handle from the opens (> 0 when open), a
// 16-bit status from the rest (0 on success).
enum class Returns { Handle, Status };
// The kind of result of a C operation, or nothing for a name that is none.
std::optional<Returns> returnsOf(std::string_view operation);
// The nth call (1 = the next one) of the operation returns `result` without
// reaching the reader. The caller has checked the operation, nth and result.
void injectFailure(std::string operation, int nth, int32_t result);

// ---- The whole core ----

// Every handle closed, the RS-485 address forgotten, the log emptied (whether
// calls are logged stays as it is), no failure pending.
void resetCore();

} // namespace vq::hooks
