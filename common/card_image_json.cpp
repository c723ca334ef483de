// The JSON form of a card image (docs/card-images.md), with a small JSON
// reader of our own: strict grammar, bounded depth, nothing kept but what the
// schema needs.
#include "common/card_image_json.h"

#include <algorithm>
#include <cstdio>

namespace common {

namespace {

constexpr const char* kFormatName = "taplab-card-image";
constexpr long long kVersion = 1;
// Our schema nests three deep; anything much deeper is not ours.
constexpr int kMaxDepth = 16;

struct Json {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    bool integral = false; // a number without fraction or exponent that fits
    long long number = 0;
    std::string text;
    std::vector<Json> items;        // of an array, or the values of an object's members
    std::vector<std::string> names; // of an object's members

    const Json* member(std::string_view name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &items[i];
        return nullptr;
    }
};

// Parses JSON text into a Json tree, depth and size bounded.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    bool document(Json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        if (pos_ != text_.size()) return fail("unexpected text after the JSON value");
        return true;
    }

    std::string error() const {
        const std::size_t at = std::min(errorAt_, text_.size());
        const auto line =
            std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        return "line " + std::to_string(line) + ": " + error_;
    }

private:
    bool fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
            errorAt_ = pos_;
        }
        return false;
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return fail("not JSON");
        pos_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        // The document itself is the first level.
        if (depth >= kMaxDepth) return fail("nested too deeply");
        switch (peek()) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.kind = Json::Kind::String;
            return string(out.text);
        case 't':
            out.kind = Json::Kind::Boolean;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.kind = Json::Kind::Boolean;
            return literal("false");
        case 'n':
            out.kind = Json::Kind::Null;
            return literal("null");
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(out);
            return fail(atEnd() ? "the JSON text ends early" : "not JSON");
        }
    }

    bool object(Json& out, int depth) {
        out.kind = Json::Kind::Object;
        ++pos_;
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') return fail("a member name in double quotes was expected");
            std::string name;
            if (!string(name)) return false;
            if (out.member(name)) return fail("\"" + name + "\" appears twice");
            skipSpace();
            if (peek() != ':') return fail("':' was expected after a member name");
            ++pos_;
            skipSpace();
            Json member;
            if (!value(member, depth + 1)) return false;
            out.names.push_back(std::move(name));
            out.items.push_back(std::move(member));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            return fail("',' or '}' was expected");
        }
    }

    bool array(Json& out, int depth) {
        out.kind = Json::Kind::Array;
        ++pos_;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            Json item;
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            return fail("',' or ']' was expected");
        }
    }

    bool string(std::string& out) {
        ++pos_; // the opening quote
        for (;;) {
            if (atEnd()) return fail("a text is not closed");
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a text");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return fail("a text is not closed");
            switch (const char e = text_[pos_++]) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = peek();
                    const int d = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    if (d < 0) return fail("a \\u escape needs four hexadecimal digits");
                    code = code << 4 | static_cast<unsigned>(d);
                    ++pos_;
                }
                // Nothing in our schema is outside ASCII: anything else stands as '?'.
                out += code < 0x80 ? static_cast<char>(code) : '?';
                break;
            }
            default:
                return fail("an unknown escape inside a text");
            }
        }
    }

    bool number(Json& out) {
        out.kind = Json::Kind::Number;
        const std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (peek() == '0') {
            ++pos_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        } else {
            return fail("not a number");
        }
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            ++pos_;
            if (!(peek() >= '0' && peek() <= '9')) return fail("not a number");
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!(peek() >= '0' && peek() <= '9')) return fail("not a number");
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        }
        const std::string_view digits = text_.substr(start, pos_ - start);
        // Up to 18 digits always fit in a long long.
        if (whole && digits.size() <= 18) {
            out.integral = true;
            long long v = 0;
            for (char c : digits)
                if (c != '-') v = v * 10 + (c - '0');
            out.number = digits.front() == '-' ? -v : v;
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
    std::size_t errorAt_ = 0;
};

ImageParse failure(std::string error) {
    return ImageParse::failed(std::move(error));
}

template <std::size_t N> bool hexBytes(const Json& value, std::array<std::uint8_t, N>& out) {
    if (value.kind != Json::Kind::String || value.text.size() != 2 * N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const char h = value.text[2 * i + k];
            const int d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            byte = byte << 4 | static_cast<unsigned>(d);
        }
        out[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

template <std::size_t N> std::string hexText(const std::array<std::uint8_t, N>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A key of a sector: 12 digits, or null (or missing) when none was found.
bool readKey(const Json* value, FoundKey& out) {
    if (!value || value->kind == Json::Kind::Null) return true;
    out.known = hexBytes(*value, out.bytes);
    return out.known;
}

std::string keyText(const FoundKey& key) {
    return key.known ? quoted(hexText(key.bytes)) : "null";
}

} // namespace

ImageParse parseJsonImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type) {
    Json root;
    JsonParser parser(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parser.document(root)) return failure("not a JSON card image: " + parser.error());
    if (root.kind != Json::Kind::Object)
        return failure("not a JSON card image: the text is not a JSON object");

    if (const Json* format = root.member("format");
        format && (format->kind != Json::Kind::String || format->text != kFormatName))
        return failure("\"format\" is not \"" + std::string(kFormatName) + "\"");
    if (const Json* version = root.member("version");
        version && (version->kind != Json::Kind::Number || !version->integral || version->number != kVersion))
        return failure("only version 1 of the image format is known");

    const Json* card = root.member("card");
    if (!card)
        return failure("\"card\" is missing: it names the card type (\"m1\", \"s70\" or \"fm11rf32\")");
    const auto stated = card->kind == Json::Kind::String ? typeForShortName(card->text) : std::nullopt;
    if (!stated || !hasImage(*stated)) return failure("\"card\" must be \"m1\", \"s70\" or \"fm11rf32\"");
    if (type && *type != *stated)
        return failure(std::string("the image is of a ") + cardFamily(*stated).chosenName +
                       " card, not of a " + cardFamily(*type).chosenName + " card");

    CardImage image = blankImage(*stated);
    const SectorLayout layout = image.layout();

    const Json* blocks = root.member("blocks");
    if (!blocks || blocks->kind != Json::Kind::Array)
        return failure("\"blocks\" must be a list of blocks, each 32 hexadecimal digits or null");
    if (blocks->items.size() != image.blocks.size())
        return failure("\"blocks\" holds " + std::to_string(blocks->items.size()) + " blocks: a " +
                       cardFamily(*stated).chosenName + " card has " + std::to_string(image.blocks.size()));
    for (std::size_t b = 0; b < image.blocks.size(); ++b) {
        const Json& block = blocks->items[b];
        if (block.kind == Json::Kind::Null) {
            image.unread[b] = 1;
            continue;
        }
        if (!hexBytes(block, image.blocks[b]))
            return failure("block " + std::to_string(b) + " is neither 32 hexadecimal digits nor null");
    }

    if (const Json* serial = root.member("serial")) {
        if (!hexBytes(*serial, image.serial))
            return failure("\"serial\" must be 8 hexadecimal digits, as block 0 begins");
    } else {
        std::copy_n(image.blocks[0].begin(), image.serial.size(), image.serial.begin());
    }

    if (const Json* keys = root.member("keys"); keys && keys->kind != Json::Kind::Null) {
        if (keys->kind != Json::Kind::Array || keys->items.size() != image.keys.size())
            return failure("\"keys\" must be a list of " + std::to_string(image.keys.size()) +
                           " sectors, each {\"a\": key or null, \"b\": key or null}");
        for (std::size_t s = 0; s < image.keys.size(); ++s) {
            const Json& sector = keys->items[s];
            if (sector.kind != Json::Kind::Object || !readKey(sector.member("a"), image.keys[s].a) ||
                !readKey(sector.member("b"), image.keys[s].b))
                return failure("the keys of sector " + std::to_string(s) +
                               " must be {\"a\": key or null, \"b\": key or null}, each key 12 hexadecimal "
                               "digits");
        }
    }

    if (const Json* unread = root.member("unread")) {
        if (unread->kind != Json::Kind::Array) return failure("\"unread\" must be a list of sector numbers");
        std::vector<int> listed;
        for (const Json& sector : unread->items) {
            if (sector.kind != Json::Kind::Number || !sector.integral || sector.number < 0 ||
                sector.number >= layout.sectorCount())
                return failure("\"unread\" must be a list of sector numbers");
            listed.push_back(static_cast<int>(sector.number));
        }
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        if (listed != image.unreadSectors())
            return failure("\"unread\" does not list the sectors whose blocks are null");
    }

    ImageParse result;
    result.ok = true;
    result.image = std::move(image);
    return result;
}

std::string formatJsonImage(const CardImage& image) {
    std::string text = "{\n";
    text += "  \"format\": " + quoted(kFormatName) + ",\n";
    text += "  \"version\": " + std::to_string(kVersion) + ",\n";
    text += "  \"card\": " + quoted(cardFamily(image.type).shortName) + ",\n";
    text += "  \"serial\": " + quoted(hexText(image.serial)) + ",\n";
    text += "  \"blocks\": [\n";
    for (std::size_t b = 0; b < image.blocks.size(); ++b) {
        text += "    " + (image.unread[b] ? std::string("null") : quoted(hexText(image.blocks[b])));
        text += b + 1 < image.blocks.size() ? ",\n" : "\n";
    }
    text += "  ],\n";
    text += "  \"keys\": [\n";
    for (std::size_t s = 0; s < image.keys.size(); ++s) {
        text += "    {\"a\": " + keyText(image.keys[s].a) + ", \"b\": " + keyText(image.keys[s].b) + "}";
        text += s + 1 < image.keys.size() ? ",\n" : "\n";
    }
    text += "  ],\n";
    text += "  \"unread\": [";
    const std::vector<int> unread = image.unreadSectors();
    for (std::size_t i = 0; i < unread.size(); ++i)
        text += (i ? ", " : "") + std::to_string(unread[i]);
    text += "]\n}\n";
    return text;
}

} // namespace common
