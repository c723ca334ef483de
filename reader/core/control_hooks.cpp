#include "vqcore/control_hooks.h"

#include "call_log.h"
#include "connections.h"
#include "injected_failures.h"

namespace vq::hooks {

void setCallLogging(bool on) {
    auto& log = CallLog::instance();
    log.setEnabled(on);
    if (!on) log.clear();
}

std::vector<LoggedCall> callLog() {
    std::vector<LoggedCall> out;
    for (auto& r : CallLog::instance().records())
        out.push_back({r.operation, r.args, r.result});
    return out;
}

void clearCallLog() {
    CallLog::instance().clear();
}

std::optional<Returns> returnsOf(std::string_view operation) {
    return InjectedFailures::returnsOf(operation);
}

void injectFailure(std::string operation, int nth, int32_t result) {
    InjectedFailures::instance().add(std::move(operation), nth, result);
}

void resetCore() {
    Connections::instance().reset();
    CallLog::instance().clear();
    InjectedFailures::instance().clear();
}

} // namespace vq::hooks
