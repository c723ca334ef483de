#include "readerapi/tool_options.h"

#include "vqrf32.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace readerapi {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

std::optional<int> decimal(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<std::int16_t> portNumber(std::string_view name) {
    if (sameLetters(name, "USB")) return VQRF32_USB;
    if (name.size() < 4 || !sameLetters(name.substr(0, 3), "COM") || name[3] == '0') return std::nullopt;
    const auto number = decimal(name.substr(3));
    if (!number || *number < 1 || *number > 20) return std::nullopt;
    return static_cast<std::int16_t>(*number - 1);
}

std::string portName(std::int16_t port) {
    if (port == VQRF32_USB) return "USB";
    if (port >= 0 && port < 20) return "COM" + std::to_string(port + 1);
    return std::to_string(port);
}

std::optional<std::vector<std::string>> portRange(std::string_view range) {
    const auto dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = portNumber(range.substr(0, dash));
    const auto last = portNumber(range.substr(dash + 1));
    // USB is no COM port, and it cannot start or end a range of them.
    if (!first || !last || *first == VQRF32_USB || *last == VQRF32_USB || *first > *last) return std::nullopt;
    std::vector<std::string> names;
    for (int port = *first; port <= *last; ++port)
        names.push_back(portName(static_cast<std::int16_t>(port)));
    return names;
}

std::optional<std::int32_t> baudRate(std::string_view text) {
    const auto value = decimal(text);
    if (!value || std::ranges::find(kBaudRates, *value) == kBaudRates.end()) return std::nullopt;
    return *value;
}

std::string baudRatesText() {
    std::string text;
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (i > 0) text += i + 1 == kBaudRates.size() ? " or " : ", ";
        text += std::to_string(kBaudRates[i]);
    }
    return text;
}

} // namespace readerapi
