// A JUnit XML report of script passes, as CI servers read it: one test case
// per step and pass, a failure with its result line.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace engines {

struct StepRecord {
    int pass = 0;
    std::size_t step = 0;
    std::string operation;
    std::vector<std::string> lines;
    bool failed = false;
    double seconds = 0;
};

// Written whole or not at all; false when the file cannot be written.
bool writeJUnitReport(const QString& path, const QString& suiteName, const std::vector<StepRecord>& steps);

} // namespace engines
