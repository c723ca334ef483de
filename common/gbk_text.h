// Text as the reader and the cards hold it: GBK, the Chinese code page of the
// readers' home platform. One byte for ASCII, two for a Chinese character.
// Texts on our side are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace common {

// A character GBK has no code for, as UTF-8, and where it starts in the text.
struct NotInGbk {
    std::string character;
    std::size_t offset = 0;
};

// The GBK bytes of a UTF-8 text, or the first character they cannot hold.
// Malformed UTF-8 counts as a character GBK cannot hold.
std::variant<std::string, NotInGbk> toGbk(std::string_view utf8);

// The UTF-8 text of GBK bytes. A byte that starts no GBK character, or a lead
// byte without its second byte, becomes U+FFFD, so nothing read is dropped
// silently (and a text holding it cannot be written back unnoticed).
std::string fromGbk(std::string_view gbk);

// The bytes the text takes in GBK; a character GBK cannot hold counts two,
// as a Chinese character does.
std::size_t gbkLength(std::string_view utf8);

} // namespace common
