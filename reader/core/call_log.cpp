#include "call_log.h"

namespace vq {

CallLog& CallLog::instance() {
    static CallLog log;
    return log;
}

void CallLog::record(const char* operation, std::vector<std::string> args, int32_t result) {
    std::lock_guard lock(mutex_);
    if (records_.size() >= kLimit) records_.pop_front();
    records_.push_back({operation, std::move(args), result});
}

std::vector<CallLog::Record> CallLog::records() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace vq
