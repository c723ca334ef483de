/*
 * Runs tshark on a trace file with the VQRF32_DISSECTOR Lua script loaded and splits its standard
 * output into lines; tsharkMissing returns a non-empty reason when the shell finds no tshark
 * command, and fileBytes reads a whole file into a string.
 */
#include "tshark.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tracetest {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> tshark(const std::string& file, const std::string& args) {
    const std::string command =
        "tshark -X lua_script:'" VQRF32_DISSECTOR "' -r '" + file + "' " + args + " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return lines;
    std::string line;
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Keeps a last line that has no closing newline, while a trailing newline adds no empty line.
    if (!line.empty()) lines.push_back(line);
    pclose(out);
    return lines;
}

std::string tsharkMissing() {
    return std::system("command -v tshark >/dev/null 2>&1") == 0
               ? std::string{}
               : "tshark is not installed (scripts/bootstrap installs it)";
}

} // namespace tracetest
