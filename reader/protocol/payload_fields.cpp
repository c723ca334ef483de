#include "vqproto/payload_fields.h"

#include "vqproto/hex.h"

#include <array>
#include <charconv>

namespace vq {

namespace {

using Type = PayloadField::Type;

struct Kind {
    std::string_view name;
    Type type;
    size_t size;
};
constexpr Kind kKinds[] = {
    {"u8", Type::U8, 1},     {"u16", Type::U16, 2},   {"u32", Type::U32, 4}, {"i32", Type::I32, 4},
    {"x8", Type::X8, 1},     {"x16", Type::X16, 2},   {"x32", Type::X32, 4}, {"bytes", Type::Bytes, 0},
    {"text", Type::Text, 0}, {"apdu", Type::Apdu, 0},
};

std::optional<PayloadField> fieldOf(std::string_view item) {
    const auto colon = item.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = item.substr(0, colon);
    const std::string_view type = item.substr(colon + 1);
    for (const Kind& k : kKinds)
        if (type == k.name) return PayloadField{name, k.type, k.size};
    // bytesN
    if (type.size() > 5 && type.substr(0, 5) == "bytes") {
        size_t n = 0;
        const auto digits = type.substr(5);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error == std::errc() && end == digits.data() + digits.size() && n > 0)
            return PayloadField{name, Type::Bytes, n};
    }
    return std::nullopt;
}

uint32_t little(std::span<const uint8_t> bytes) {
    uint32_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        v = v << 8 | bytes[i];
    return v;
}

} // namespace

std::optional<std::vector<PayloadField>> parseFields(std::string_view layout) {
    std::vector<PayloadField> fields;
    while (!layout.empty()) {
        const auto blank = layout.find(' ');
        const auto item = layout.substr(0, blank);
        layout = blank == std::string_view::npos ? std::string_view{} : layout.substr(blank + 1);
        const auto field = fieldOf(item);
        // Only the last field may take the rest.
        if (!field || (!fields.empty() && fields.back().size == 0)) return std::nullopt;
        fields.push_back(*field);
    }
    return fields;
}

std::string_view typeName(PayloadField::Type type) {
    for (const Kind& k : kKinds)
        if (k.type == type) return k.name;
    return "bytes";
}

const OperationFields& fieldsOf(const Operation& operation) {
    // Every row's lists parse (a test holds them to it), once.
    static const std::array<OperationFields, 256> parsed = [] {
        std::array<OperationFields, 256> all;
        for (const Operation& row : operations())
            all[static_cast<uint8_t>(row.op)] = {
                parseFields(row.requestFields).value_or(std::vector<PayloadField>{}),
                parseFields(row.responseFields).value_or(std::vector<PayloadField>{})};
        return all;
    }();
    return parsed[static_cast<uint8_t>(operation.op)];
}

std::string describePayload(std::string_view layout, std::span<const uint8_t> payload) {
    return describePayload(parseFields(layout).value_or(std::vector<PayloadField>{}), payload);
}

namespace {

void appendHex(std::string& out, std::span<const uint8_t> bytes) {
    const size_t at = out.size();
    out.resize(at + 2 * bytes.size() + 1);
    toHex(bytes, out.data() + at); // writes a terminator, which goes again below
    out.pop_back();
}

void appendNumber(std::string& out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

std::string describePayload(std::span<const PayloadField> fields, std::span<const uint8_t> payload) {
    std::string out;
    describePayload(fields, payload, out);
    return out;
}

void describePayload(std::span<const PayloadField> fields, std::span<const uint8_t> payload,
                     std::string& out) {
    out.clear();
    size_t at = 0;
    for (const PayloadField& f : fields) {
        const size_t size = f.size ? f.size : payload.size() - at;
        if (at + size > payload.size()) break;
        const auto bytes = payload.subspan(at, size);
        at += size;
        if (!out.empty()) out += ' ';
        out += f.name;
        out += '=';
        switch (f.type) {
        case Type::U8:
        case Type::U16:
        case Type::U32:
            appendNumber(out, little(bytes));
            break;
        case Type::I32:
            appendNumber(out, static_cast<int32_t>(little(bytes)));
            break;
        case Type::X8:
        case Type::X16:
        case Type::X32: {
            out += "0x";
            for (size_t i = bytes.size(); i-- > 0;) // most significant first
                appendHex(out, bytes.subspan(i, 1));
            break;
        }
        case Type::Bytes:
        case Type::Apdu:
            appendHex(out, bytes);
            break;
        case Type::Text:
            out += '"';
            for (uint8_t b : bytes)
                out += b >= 0x20 && b < 0x7F && b != '"' ? static_cast<char>(b) : '.';
            out += '"';
            break;
        }
    }
    if (at < payload.size()) {
        if (!out.empty()) out += ' ';
        out += '+';
        appendHex(out, payload.subspan(at));
    }
}

} // namespace vq
