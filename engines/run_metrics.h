// What a run of taplab-run tells line monitoring: for each reader whether it
// answers, its passes, its failed steps by operation and how long its steps
// take, in the text format Prometheus reads (through the node exporter's
// textfile collector). Labels are the port and the operation only, so the
// series stay as many as readers times the script's kinds, however long the
// run; card serial numbers never reach them. The readers' threads record,
// another thread writes the text: every call is safe from any thread.
#pragma once

#include "engines/operation_script.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engines {

class RunMetrics {
public:
    // The upper bounds, in seconds, of the step-duration histogram's buckets:
    // a step on a line at 115200 baud takes a few milliseconds, one that waits
    // for a silent reader's time-out about a second.
    static constexpr std::array<double, 11> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                     0.1,   0.25,   0.5,   1,    2.5};

    // A reader for each port, each with the script's kinds of operation, so
    // that every series is there, at 0, from the first write.
    RunMetrics(const std::vector<std::string>& ports, const OperationScript& script);

    void setUp(std::size_t reader, bool up);
    void setVersion(std::size_t reader, const std::string& version);
    void addStep(std::size_t reader, std::uint8_t kind, bool failed, double seconds);
    void addPass(std::size_t reader, bool passed);

    // The exposition text, every metric with its HELP and TYPE.
    std::string text() const;

private:
    struct Operation {
        std::uint8_t slot = 0; // the kind, every unknown one in the same slot
        std::string label;
        std::size_t failures = 0;
        std::array<std::size_t, kBuckets.size()> buckets{}; // each bucket's own count, not cumulative
        std::size_t count = 0;
        double seconds = 0;
    };
    struct Reader {
        std::string port;
        bool up = false;
        std::string version;
        std::size_t passed = 0;
        std::size_t failed = 0;
        std::vector<Operation> operations;
    };

    Operation& operation(Reader& reader, std::uint8_t kind);

    mutable std::mutex mutex_;
    std::vector<Reader> readers_;
};

// The operation label of a kind: "find_card" for "1.Find Card"; every kind
// outside 0-9 is "unknown", so that a file of noise adds one series, not 246.
std::string operationLabel(std::uint8_t kind);

} // namespace engines
