// The library's record of its calls, and failures injected by tests.
#pragma once

#include "vqemu/control.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vq {

class CallLog {
public:
    static CallLog& instance();

    // A pending injected failure for this call of the operation, if any.
    std::optional<int32_t> injected(const char* operation);
    void record(const char* operation, std::vector<std::string> args, int32_t result);

    void inject(const std::string& operation, int nth, int32_t result);
    std::vector<vqemu::CallRecord> records() const;
    void clear();
    void clearInjected();

private:
    struct Pending {
        std::string operation;
        int callsLeft;
        int32_t result;
    };
    mutable std::mutex mutex_;
    std::deque<vqemu::CallRecord> records_;
    std::vector<Pending> pending_;
};

} // namespace vq
