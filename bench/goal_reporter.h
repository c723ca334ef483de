// A console reporter that holds benchmarks to their goals: the median of a
// benchmark's repetitions (or its one run) against a longest time in the
// benchmark's own time unit, or against a least value of one of its
// counters (steps a second). A missed goal or a benchmark that failed is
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
    struct Floor {
        std::string counter; // "steps_per_second"
        double least;
    };
    // Function name to the least value of one of its counters.
    explicit GoalReporter(std::map<std::string, Floor> floors) : floors_(std::move(floors)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::fprintf(stderr, "%s failed: %s\n", run.benchmark_name().c_str(),
                             run.error_message.c_str());
                missed_ = true;
                continue;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (const auto floor = floors_.find(run.run_name.function_name); floor != floors_.end()) {
                const auto counter = run.counters.find(floor->second.counter);
                const double value = counter == run.counters.end() ? 0 : double(counter->second);
                const bool met = value >= floor->second.least;
                std::fprintf(met ? stdout : stderr, "%s: %s %.0f, goal at least %.0f: %s\n",
                             run.benchmark_name().c_str(), floor->second.counter.c_str(), value,
                             floor->second.least, met ? "met" : "missed");
                missed_ = missed_ || !met;
            }
            const auto goal = goals_.find(run.run_name.function_name);
            if (goal == goals_.end()) continue;
            const double time = run.GetAdjustedRealTime();
            const char* unit = benchmark::GetTimeUnitString(run.time_unit);
            const bool met = time <= goal->second;
            std::fprintf(met ? stdout : stderr, "%s: %.2f %s, goal at most %.2f %s: %s\n",
                         run.benchmark_name().c_str(), time, unit, goal->second, unit,
                         met ? "met" : "missed");
            missed_ = missed_ || !met;
        }
    }

    bool missed() const { return missed_; }

private:
    std::map<std::string, double> goals_;
    std::map<std::string, Floor> floors_;
    bool missed_ = false;
};
