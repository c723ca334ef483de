// Faults of the line that vqrf32-emu injects when told to on standard input:
// what becomes of the reader's next answers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vqemu {

class LineFaults {
public:
    // Takes one command (corrupt, truncate, drop, noise, silent, answer,
    // vanish); false for any other text.
    bool command(std::string_view name);
    // The bytes that go on the line for the reader's answer (nothing for a
    // silent reader). Uses up a one-time fault.
    std::vector<uint8_t> shape(std::vector<uint8_t> answer);
    // True once when a request arrived after "vanish": the program ends.
    bool vanishes();

private:
    enum class Next { None, Corrupt, Truncate, Drop, Noise, Vanish };
    Next next_ = Next::None;
    bool silent_ = false;
};

} // namespace vqemu
