#include "common/gbk_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace common {

namespace {

// glibc's converter: the platform's own, so no library of our own to carry.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of in as it can into out; in is left at the first
    // byte that did not convert. errno tells why it stopped.
    bool convert(std::string_view& in, std::string& out) {
        char buffer[256];
        // iconv's signature wants a char** even though it never writes the input.
        char* source = const_cast<char*>(in.data());
        std::size_t left = in.size();
        bool done = true;
        while (left > 0) {
            char* target = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t result = iconv(cd_, &source, &left, &target, &room);
            out.append(buffer, static_cast<std::size_t>(target - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                done = false;
                break;
            }
        }
        in.remove_prefix(in.size() - left);
        return done;
    }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence a lead byte starts; 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

std::string_view firstCharacter(std::string_view text) {
    return text.substr(0, std::min(text.size(), sequenceLength(static_cast<unsigned char>(text.front()))));
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

std::variant<std::string, NotInGbk> toGbk(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    Converter converter("GBK", "UTF-8");
    std::string out;
    std::string_view rest = utf8;
    if (!converter.valid() || !converter.convert(rest, out)) {
        if (rest.empty()) rest = utf8; // no converter at all: nothing converts
        return NotInGbk{std::string(firstCharacter(rest)), utf8.size() - rest.size()};
    }
    return out;
}

std::string fromGbk(std::string_view gbk) {
    Converter converter("UTF-8", "GBK");
    std::string out;
    std::string_view rest = gbk;
    while (!rest.empty()) {
        if (converter.valid() && converter.convert(rest, out)) break;
        // A byte that starts nothing, or a lead byte cut off at the end.
        out += kReplacement;
        rest.remove_prefix(1);
    }
    return out;
}

std::size_t gbkLength(std::string_view utf8) {
    std::size_t length = 0;
    while (!utf8.empty()) {
        const auto converted = toGbk(utf8);
        if (const auto* bytes = std::get_if<std::string>(&converted)) return length + bytes->size();
        const auto& bad = std::get<NotInGbk>(converted);
        length += std::get<std::string>(toGbk(utf8.substr(0, bad.offset))).size() + 2;
        utf8.remove_prefix(bad.offset + bad.character.size());
    }
    return length;
}

} // namespace common
