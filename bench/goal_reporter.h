// A console reporter that holds benchmarks to their goals: the median of a
// benchmark's repetitions (or its one run) against a goal in the
// benchmark's own time unit. A missed goal or a benchmark that failed is
// said on standard error and makes missed() true, so that the program can
// exit non-zero.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GoalReporter : public benchmark::ConsoleReporter {
public:
    // Function name ("ReadHex") to the longest time allowed, in its unit.
    explicit GoalReporter(std::map<std::string, double> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::fprintf(stderr, "%s failed: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                missed_ = true;
                continue;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto goal = goals_.find(run.run_name.function_name);
            if (goal == goals_.end()) continue;
            const double time = run.GetAdjustedRealTime();
            const char* unit = benchmark::GetTimeUnitString(run.time_unit);
            const bool met = time <= goal->second;
            std::fprintf(met ? stdout : stderr, "%s: %.2f %s, goal at most %.2f %s: %s\n",
                         run.benchmark_name().c_str(), time, unit, goal->second, unit, met ? "met" : "missed");
            missed_ = missed_ || !met;
        }
    }

    bool missed() const { return missed_; }

private:
    std::map<std::string, double> goals_;
    bool missed_ = false;
};
