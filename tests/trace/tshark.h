// Wireshark's tshark reading a protocol trace through our dissector, as an
// engineer would: the lines it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracetest {

// tshark -r FILE ARGS, with the dissector loaded; standard error is left out.
std::vector<std::string> tshark(const std::string& file, const std::string& args);
// Where tshark is missing, why the tests cannot run.
std::string tsharkMissing();
// A file's bytes, empty when it cannot be read.
std::string fileBytes(const std::string& path);

// Tests that read traces through tshark: they fail, never skip, without it.
class TsharkTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = tsharkMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }
};

} // namespace tracetest
