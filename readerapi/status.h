// The library's statuses by name, and what each means in words.
#pragma once

#include <cstdint>
#include <string>

namespace readerapi {

// 0 success, anything else the failure; vq_init's negative results are open
// failures (openFailureText).
using Status = std::int16_t;

namespace status {
inline constexpr Status kOk = 0;
inline constexpr Status kNoCard = 1;       // no card answered in the field
inline constexpr Status kRefused = 2;      // the card refused the key
inline constexpr Status kAccessDenied = 3; // the access bits forbid it
inline constexpr Status kNotAValue = 4;    // the block holds no valid value
inline constexpr Status kBadArgument = 5;  // range, text or null pointer
inline constexpr Status kNotSelected = 6;  // no card selected, or sector not authenticated
inline constexpr Status kNotSupported = 7; // not by this card or reader
inline constexpr Status kLinkFailure = 8;  // the reader did not answer, or garbled it
inline constexpr Status kNotOpen = 9;      // the handle is not open
inline constexpr Status kOverflow = 10;    // a value would leave the 32-bit range
} // namespace status

// "no card in the field (status 1)"; a status the library does not define
// is "status N".
std::string statusText(Status status);
// The meaning alone, "no card in the field"; empty for a status the library
// does not define.
std::string statusMeaning(Status status);
// The statuses the library defines are 0 to this.
inline constexpr Status kLastStatus = status::kOverflow;
// What a failed vq_init's result means, with its cause when the library
// told one (vq_open_failure): "tcp:host:4001: connection refused (-2)";
// without: "the port cannot be opened (-2)".
std::string openFailureText(std::int32_t result, const std::string& cause = {});

} // namespace readerapi
