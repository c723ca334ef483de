// The meaning of a smart card's status word (ISO/IEC 7816-4), for the line
// under a command's answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cards {

// "6A82: file or application not found"; status words the standard does
// not list are named by their group ("6A99: wrong parameters").
std::string statusWordMeaning(std::uint16_t sw);

// The meaning of the status word that ends an answer given as hexadecimal
// digits, or why there is none.
std::string answerStatusMeaning(std::string_view answerHex);

} // namespace cards
