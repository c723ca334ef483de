// Wireshark's tshark reading a protocol trace through our dissector, as an
// engineer would: the lines it prints.
#pragma once

#include <string>
#include <vector>

namespace tracetest {

// tshark -r FILE ARGS, with the dissector loaded; standard error is left out.
std::vector<std::string> tshark(const std::string& file, const std::string& args);
// Where tshark is missing, why the tests cannot run.
std::string tsharkMissing();

} // namespace tracetest
