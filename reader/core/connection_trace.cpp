#include "connection_trace.h"

#include "trace.h"
#include "trace_masks.h"

#include <algorithm>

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
    Trace& trace = Trace::instance();
    tracing_ = trace.active();
    if (!tracing_) return;
    request_.assign(request.begin(), request.end());
    std::vector<uint8_t> copy = request_;
    const bool masked = !trace.keepsKeys() && maskRequestFrame(copy);
    trace.record(Clock::now(), TraceKind::Request, masked ? kTraceMasked : 0, port_, handle_, copy);
}

void ConnectionTrace::answered(std::span<const uint8_t> reply) {
    Trace& trace = Trace::instance();
    if (tracing_ && trace.active()) {
        const auto now = Clock::now();
        // The line's bytes when the link gave them, else the answer alone.
        std::vector<uint8_t> bytes = line_.empty() ? std::vector<uint8_t>(reply.begin(), reply.end()) : line_;
        bool masked = false;
        if (!trace.keepsKeys() && !reply.empty()) {
            const auto at = std::search(bytes.begin(), bytes.end(), reply.begin(), reply.end());
            if (at != bytes.end())
                masked = maskAnswerFrame(
                    request_,
                    std::span(bytes).subspan(static_cast<size_t>(at - bytes.begin()), reply.size()));
        }
        if (!bytes.empty())
            trace.record(now, TraceKind::Answer, masked ? kTraceMasked : 0, port_, handle_, bytes);
        if (reply.empty()) trace.record(now, TraceKind::Timeout, 0, port_, handle_, {});
    }
    tracing_ = false;
    line_.clear();
}

} // namespace vq
