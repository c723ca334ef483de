// The fields of an operation's payloads, as its row in the operation table
// names them, and a payload told by them: "keymode=0 sector=1".
#pragma once

#include "vqproto/operations.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

struct PayloadField {
    enum class Type { U8, U16, U32, I32, X8, X16, X32, Bytes, Text, Apdu };
    std::string_view name;
    Type type;
    size_t size; // bytes; 0 for a field that takes the rest
};

// Nothing when the text is not a list of fields (a test holds every row to it).
std::optional<std::vector<PayloadField>> parseFields(std::string_view layout);

// The type's name in a layout: "u8", "bytes", …
std::string_view typeName(PayloadField::Type type);

// An operation's request and answer fields, parsed once for the program's run.
struct OperationFields {
    std::vector<PayloadField> request;
    std::vector<PayloadField> response;
};
const OperationFields& fieldsOf(const Operation& operation);

// The payload told field by field. Bytes show as hexadecimal digits, text as
// its printable characters (others as '.'); what the fields do not cover,
// or a field cut short, shows as "+" and the digits left.
std::string describePayload(std::span<const PayloadField> fields, std::span<const uint8_t> payload);
// The same into `out`, replacing what it held: a caller that keeps `out`
// from one payload to the next allocates nothing once it is large enough.
void describePayload(std::span<const PayloadField> fields, std::span<const uint8_t> payload,
                     std::string& out);
std::string describePayload(std::string_view layout, std::span<const uint8_t> payload);

} // namespace vq
