#include "cards/status_word.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace cards {

namespace {

struct Meaning {
    std::uint16_t sw;
    const char* text;
};

// Exact status words, in order.
constexpr Meaning kExact[] = {
    {0x6200, "warning, no information given, memory unchanged"},
    {0x6281, "part of the returned data may be corrupted"},
    {0x6282, "end of file or record reached before reading Le bytes"},
    {0x6283, "selected file deactivated"},
    {0x6284, "file control information not formatted"},
    {0x6300, "warning, no information given, memory changed"},
    {0x6381, "file filled up by the last write"},
    {0x6400, "execution error, memory unchanged"},
    {0x6581, "memory failure"},
    {0x6700, "wrong length"},
    {0x6800, "functions in the class byte not supported"},
    {0x6881, "logical channel not supported"},
    {0x6882, "secure messaging not supported"},
    {0x6900, "command not allowed"},
    {0x6981, "command incompatible with file structure"},
    {0x6982, "security status not satisfied"},
    {0x6983, "authentication method blocked"},
    {0x6984, "reference data not usable"},
    {0x6985, "conditions of use not satisfied"},
    {0x6986, "command not allowed (no current EF)"},
    {0x6987, "expected secure messaging data objects missing"},
    {0x6988, "incorrect secure messaging data objects"},
    {0x6A00, "wrong parameters P1-P2"},
    {0x6A80, "incorrect parameters in the data field"},
    {0x6A81, "function not supported"},
    {0x6A82, "file or application not found"},
    {0x6A83, "record not found"},
    {0x6A84, "not enough memory space in the file"},
    {0x6A85, "Lc inconsistent with TLV structure"},
    {0x6A86, "incorrect parameters P1-P2"},
    {0x6A87, "Lc inconsistent with P1-P2"},
    {0x6A88, "referenced data not found"},
    {0x6A89, "file already exists"},
    {0x6A8A, "DF name already exists"},
    {0x6B00, "wrong parameters (offset outside the file)"},
    {0x6D00, "instruction code not supported or invalid"},
    {0x6E00, "class not supported"},
    {0x6F00, "no precise diagnosis"},
    {0x9000, "success"},
};

// What the first byte alone says.
constexpr Meaning kGroups[] = {
    {0x62, "warning, memory unchanged"},
    {0x63, "warning, memory changed"},
    {0x64, "execution error, memory unchanged"},
    {0x65, "execution error, memory changed"},
    {0x66, "security error"},
    {0x67, "wrong length"},
    {0x68, "functions in the class byte not supported"},
    {0x69, "command not allowed"},
    {0x6A, "wrong parameters"},
    {0x6B, "wrong parameters P1-P2"},
    {0x6D, "instruction code not supported or invalid"},
    {0x6E, "class not supported"},
    {0x6F, "no precise diagnosis"},
};

std::string hex4(std::uint16_t sw) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", sw);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string meaningOf(std::uint16_t sw) {
    const auto sw1 = static_cast<std::uint8_t>(sw >> 8);
    const auto sw2 = static_cast<std::uint8_t>(sw & 0xFF);
    auto exact = std::lower_bound(std::begin(kExact), std::end(kExact), sw,
                                  [](const Meaning& m, std::uint16_t key) { return m.sw < key; });
    if (exact != std::end(kExact) && exact->sw == sw) return exact->text;
    if (sw1 == 0x61) return std::to_string(sw2) + " more bytes available (GET RESPONSE)";
    if (sw1 == 0x6C) return "wrong Le, " + std::to_string(sw2) + " bytes available";
    if (sw1 == 0x63 && (sw2 & 0xF0) == 0xC0)
        return "verification failed, " + std::to_string(sw2 & 0x0F) + " tries left";
    if ((sw1 & 0xF0) == 0x90) return "proprietary status word";
    for (const Meaning& group : kGroups)
        if (group.sw == sw1) return group.text;
    return "not a status word of ISO/IEC 7816-4";
}

} // namespace

std::string statusWordMeaning(std::uint16_t sw) {
    return hex4(sw) + ": " + meaningOf(sw);
}

std::string answerStatusMeaning(std::string_view answerHex) {
    if (answerHex.size() < 4) return "no status word in the answer";
    std::uint16_t sw = 0;
    for (char c : answerHex.substr(answerHex.size() - 4)) {
        const int digit = hexDigit(c);
        if (digit < 0) return "the answer does not end in a status word";
        sw = static_cast<std::uint16_t>(sw << 4 | digit);
    }
    return statusWordMeaning(sw);
}

} // namespace cards
