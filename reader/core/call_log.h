// The record of the library's calls that tests read. Off unless the
// emulator's control API turns it on; key bytes are never kept in clear.
#pragma once

#include "vqcore/control_hooks.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vq {

class CallLog {
public:
    struct Record {
        std::string operation;
        std::vector<std::string> args;
        int32_t result = 0;
    };
    static constexpr size_t kLimit = hooks::kCallLogLimit;

    static CallLog& instance();

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void record(const char* operation, std::vector<std::string> args, int32_t result);
    std::vector<Record> records() const;
    void clear();

private:
    std::atomic<bool> enabled_{false};
    mutable std::mutex mutex_;
    std::deque<Record> records_;
};

} // namespace vq
