// The library's statuses and vq_init's results in words, the texts
// vq_status_text gives: one table for the library, its tools and whoever
// tells a user what a call gave.
#pragma once

#include <cstdint>

namespace vq {

// The statuses an operation gives are 0 (VQ_OK) to this.
inline constexpr int16_t kLastStatus = 10;

// What a status (0 to kLastStatus) or a failed vq_init's result (-1 to -4,
// -115) means: "no card in the field"; null for a value the library does
// not define.
const char* statusMeaning(int32_t value);

} // namespace vq
