// Faults of the line that vqrf32-emu injects when told to on standard input:
// what becomes of the reader's next answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vqemu {

class LineFaults {
public:
    // Takes one command (corrupt, truncate, drop, noise, silent, answer,
    // vanish, late MS); false for any other text.
    bool command(std::string_view name);
    // The bytes that go on the line for the reader's answer (nothing for a
    // silent reader). Uses up a one-time fault.
    std::vector<uint8_t> shape(std::vector<uint8_t> answer);
    // How long the answer just shaped is held back before it goes on the
    // line: a reader that answers late. Requests that come meanwhile wait
    // their turn, as they do in a reader busy with the one before.
    std::chrono::milliseconds lateness() const { return lateness_; }
    // True once when a request arrived after "vanish": the program ends.
    bool vanishes();

private:
    enum class Next { None, Corrupt, Truncate, Drop, Noise, Vanish, Late };
    Next next_ = Next::None;
    std::chrono::milliseconds late_{0};     // asked for by the last "late"
    std::chrono::milliseconds lateness_{0}; // of the answer just shaped
    bool silent_ = false;
};

} // namespace vqemu
