#include "call_log.h"

#include <algorithm>

namespace vq {

CallLog& CallLog::instance() {
    static CallLog log;
    return log;
}

std::optional<int32_t> CallLog::injected(const char* operation) {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    // Every pending failure of the operation counts this call; the first one
    // due fires, and one due at the same call waits for the next.
    for (auto& p : pending_)
        if (p.operation == operation) --p.callsLeft;
    auto due = std::find_if(pending_.begin(), pending_.end(),
                            [&](const Pending& p) { return p.operation == operation && p.callsLeft <= 0; });
    if (due == pending_.end()) return std::nullopt;
    int32_t result = due->result;
    pending_.erase(due);
    return result;
}

void CallLog::record(const char* operation, std::vector<std::string> args, int32_t result) {
    std::lock_guard lock(mutex_);
    if (records_.size() >= vqemu::kCallLogLimit) records_.pop_front();
    records_.push_back({operation, std::move(args), result});
}

void CallLog::inject(const std::string& operation, int nth, int32_t result) {
    if (nth < 1) return;
    std::lock_guard lock(mutex_);
    pending_.push_back({operation, nth, result});
}

std::vector<vqemu::CallRecord> CallLog::records() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void CallLog::clearInjected() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

} // namespace vq
