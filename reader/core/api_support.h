// What the C operations share. Each checks its arguments, makes one exchange
// with the reader and turns the answer into the caller's buffers; tests may
// inject a failure into any call and, when they turned the call log on, read
// what was called. The operations are in one file per section of vqrf32.h
// (api_port.cpp, api_peripherals.cpp, ...); this is their run, their
// exchange, and how their arguments are read and shown in the log.
#pragma once

#include "call_log.h"
#include "connections.h"
#include "injected_failures.h"
#include "vqproto/frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::api {

using Args = std::vector<std::string>;

// A text argument as far as its operation reads it: at most `limit`
// characters, fewer when a terminator comes first; nothing for a null pointer.
// The operation and its log entry both use this, so the log never reads more.
using Text = std::optional<std::string_view>;
Text readText(const char* s, size_t limit);
std::span<const uint8_t> bytesOf(std::string_view t);

// ---- How arguments appear in the call log ----

std::string num(int64_t v);
// At most 64 characters, then "...".
std::string quoted(const Text& t);
// Keys are logged as one '*' per character read.
std::string masked(const Text& t);
std::string maskedKey(const uint8_t* key6);
std::string bytes(const uint8_t* p, size_t count);
// SHC1102 and FM11RF005 cards keep their password in block 8: what is written
// there is a key and is logged like one.
std::string maskedWord(uint8_t block, const uint8_t* data4);
std::string maskedWordText(uint8_t block, const Text& t);
// An input the operation does not read (yet).
std::string unread(const void* p);
inline const std::string kOut = "out";

// Runs an operation under its C name (its __func__): a failure injected for
// this call replaces the body, and the call is logged when the log is on.
template <class R, class MakeArgs, class Body> R run(const char* op, MakeArgs args, Body body) {
    R result;
    if (auto injected = InjectedFailures::instance().take(op))
        result = static_cast<R>(*injected);
    else
        result = body();
    auto& log = CallLog::instance();
    if (log.enabled()) log.record(op, args(), result);
    return result;
}

// ---- The exchange and its answer ----

int16_t call(int32_t h, Op op, const PayloadWriter& p = {}, std::vector<uint8_t>* answer = nullptr);
// An exchange whose answer must be exactly `size` bytes.
int16_t callFor(int32_t h, Op op, const PayloadWriter& p, std::vector<uint8_t>& answer, size_t size);

uint32_t u32At(const std::vector<uint8_t>& a);
// 2 * b.size() digits and the terminator.
void putHex(std::span<const uint8_t> b, char* out);
// n bytes from a text of exactly 2 * n hexadecimal digits, read with
// readText(s, 2 * n + 1) so that the terminator is seen.
std::optional<std::vector<uint8_t>> exactHex(const Text& t, size_t n);

} // namespace vq::api
