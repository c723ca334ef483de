/*
 * Keeps at most one pending fault, chosen by command() from a line read on standard input. shape()
 * applies that fault to the next nonempty answer while the reader is not silent, then clears it
 * and records how long that answer is held back. A later command replaces a fault that is still
 * pending, since next_ holds only one.
 */
#include "line_faults.h"

#include <charconv>

namespace vqemu {

namespace {

// A start byte announcing a 16-byte answer that never comes whole: the
// listener must find the real answer behind it.
constexpr uint8_t kNoise[] = {0x00, 0x5A, 0x01, 0x33, 0x00, 0x00, 0x10, 0x00, 0xC3};

} // namespace

bool LineFaults::command(std::string_view name) {
    // The delay must be all digits and at most 60000: "late 250" holds the next answer back 250
    // ms, while "late 250x" or "late 70000" is refused and changes nothing.
    if (name.starts_with("late ")) {
        const auto value = name.substr(5);
        unsigned ms = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
        if (ec != std::errc() || end != value.data() + value.size() || ms > 60000) return false;
        late_ = std::chrono::milliseconds(ms);
        next_ = Next::Late;
    } else if (name == "corrupt")
        next_ = Next::Corrupt;
    else if (name == "truncate")
        next_ = Next::Truncate;
    else if (name == "drop")
        next_ = Next::Drop;
    else if (name == "noise")
        next_ = Next::Noise;
    else if (name == "vanish")
        next_ = Next::Vanish;
    else if (name == "silent" || name == "answer")
        silent_ = name == "silent";
    else
        return false;
    return true;
}

bool LineFaults::vanishes() {
    return next_ == Next::Vanish;
}

std::vector<uint8_t> LineFaults::shape(std::vector<uint8_t> answer) {
    // A silent reader or an empty answer leaves the pending fault in place for a later answer, and
    // leaves the last lateness as it was.
    if (silent_ || answer.empty()) return {};
    const Next fault = next_;
    next_ = Next::None;
    lateness_ = fault == Next::Late ? late_ : std::chrono::milliseconds(0);
    switch (fault) {
    case Next::Corrupt:
        answer.back() ^= 0x5A;
        break;
    case Next::Truncate:
        answer.resize(answer.size() / 2);
        break;
    case Next::Drop:
        answer.clear();
        break;
    case Next::Noise:
        answer.insert(answer.begin(), std::begin(kNoise), std::end(kNoise));
        break;
    default:
        break;
    }
    return answer;
}

} // namespace vqemu
