#include "connection_trace.h"

#include "trace.h"
#include "trace_masks.h"

namespace vq {

bool ConnectionTrace::recording() const {
    return Trace::instance().active();
}

void ConnectionTrace::lineBytes(std::span<const uint8_t> bytes) {
    line_.insert(line_.end(), bytes.begin(), bytes.end());
    if (line_.size() > 2 * kMaxLineBytes)
        line_.erase(line_.begin(), line_.end() - static_cast<std::ptrdiff_t>(kMaxLineBytes));
}

void ConnectionTrace::apdu(Clock::time_point when, bool command, std::span<const uint8_t> bytes) {
    Trace& trace = Trace::instance();
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    bool masked = false;
    if (!trace.keepsKeys()) masked = command ? maskApduCommand(copy) : maskApduAnswer(lastCommand_, copy);
    if (command) lastCommand_.assign(bytes.begin(), bytes.end());
    trace.record(when, command ? TraceKind::ApduCommand : TraceKind::ApduAnswer, masked ? kTraceMasked : 0,
                 port_, handle_, copy);
}

void ConnectionTrace::sent(std::span<const uint8_t> request) {
    line_.clear();
    asking_ = request;
    Trace& trace = Trace::instance();
    tracing_ = trace.active();
    if (!tracing_) return;
    record_.assign(request.begin(), request.end());
    const bool masked = !trace.keepsKeys() && maskRequestFrame(record_);
    sentAt_ = Clock::now();
    trace.record(sentAt_, TraceKind::Request, masked ? kTraceMasked : 0, port_, handle_, record_);
}

void ConnectionTrace::answered(std::span<const uint8_t> reply) {
    // The request is kept only where it is read: in a record, or among the unanswered.
    if (tracing_ || reply.empty()) keep(reply);
    tracing_ = false;
    asking_ = {};
    line_.clear();
}

void ConnectionTrace::keep(std::span<const uint8_t> reply) {
    Trace& trace = Trace::instance();
    if (asked_.empty()) asked_.emplace_back();
    asked_.front().assign(asking_.begin(), asking_.end());
    if (tracing_ && trace.active()) {
        const auto now = Clock::now();
        // The line's bytes when the link gave them, else the answer alone.
        if (line_.empty())
            record_.assign(reply.begin(), reply.end());
        else
            record_.assign(line_.begin(), line_.end());
        const bool masked = !trace.keepsKeys() && maskLineBytes(record_, asked_);
        if (!record_.empty())
            trace.record(now, TraceKind::Answer, masked ? kTraceMasked : 0, port_, handle_, record_);
        if (reply.empty()) trace.record(now, TraceKind::Timeout, 0, port_, handle_, {});
        if (now - sentAt_ >= kSlowExchange) trace.flush();
    }
    // Unanswered, its answer may still come, during a later exchange.
    if (reply.empty() && answerCanCarryKeys(asked_.front())) {
        if (asked_.size() > kMaxUnanswered) asked_.pop_back(); // the oldest
        auto copy = asked_.front();
        asked_.insert(asked_.begin() + 1, std::move(copy));
    }
}

} // namespace vq
