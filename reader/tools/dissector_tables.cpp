// Writes the Wireshark dissector: its template with the operation table and
// the statuses filled in, so that the dissector knows what the library knows.
//
//   vqrf32-dissector TEMPLATE OUTPUT
#include "vqproto/operations.h"
#include "vqproto/payload_fields.h"
#include "vqproto/status_texts.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr std::string_view kMarker = "-- @TABLES@";

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

bool fieldList(std::ostringstream& out, std::string_view layout) {
    const auto fields = vq::parseFields(layout);
    if (!fields) return false;
    out << "{";
    for (const auto& f : *fields)
        out << " { " << quoted(f.name) << ", \"" << vq::typeName(f.type) << "\", " << f.size << " },";
    out << " }";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vqrf32-dissector TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto marker = text.find(kMarker);
    if (!in || marker == std::string::npos) {
        std::fprintf(stderr, "vqrf32-dissector: %s is no dissector template\n", argv[1]);
        return 1;
    }

    std::ostringstream tables;
    tables << "local OPERATIONS = {\n";
    for (const vq::Operation& o : vq::operations()) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(o.op));
        tables << "    [" << code << "] = { name = " << quoted(o.name) << ", request = ";
        if (!fieldList(tables, o.requestFields)) return 1;
        tables << ", response = ";
        if (!fieldList(tables, o.responseFields)) return 1;
        tables << " },\n";
    }
    tables << "}\n\nlocal STATUSES = {\n";
    for (int16_t s = 0; s <= vq::kLastStatus; ++s)
        tables << "    [" << s << "] = " << quoted(vq::statusMeaning(s)) << ",\n";
    tables << "}";

    const std::string out = text.substr(0, marker) + tables.str() + text.substr(marker + kMarker.size());
    const std::string temporary = std::string(argv[2]) + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out;
        if (!file.flush()) {
            std::fprintf(stderr, "vqrf32-dissector: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    return std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 1;
}
