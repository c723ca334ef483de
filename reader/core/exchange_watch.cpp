#include "exchange_watch.h"

#include "trace_masks.h"
#include "vqproto/frame.h"
#include "vqproto/payload_fields.h"

#include <string>
#include <vector>

namespace vq {

namespace {

constexpr size_t kRequestPayload = 5;
constexpr size_t kAnswerPayload = 7;

std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& frame, size_t offset) {
    if (frame.size() < offset + 2) return {};
    return {frame.begin() + static_cast<std::ptrdiff_t>(offset), frame.end() - 2};
}

} // namespace

ExchangeWatch& ExchangeWatch::instance() {
    static ExchangeWatch watch;
    return watch;
}

void ExchangeWatch::set(vq_watcher watcher, void* context) {
    std::lock_guard lock(mutex_);
    context_ = context;
    watcher_ = watcher;
}

void ExchangeWatch::tell(int16_t port, int32_t handle, Op op, std::span<const uint8_t> request,
                         int16_t status, std::span<const uint8_t> answer, Clock::time_point started,
                         Clock::time_point ended) {
    const Operation* row = findOperation(op);
    if (!row) return;
    // The masks read frames: the payloads go through them as frames.
    std::vector<uint8_t> asked;
    std::vector<uint8_t> got;
    encode(Request{kBroadcastAddress, op, {request.begin(), request.end()}}, asked);
    encode(Response{kBroadcastAddress, op, 0, {answer.begin(), answer.end()}}, got);
    maskAnswerFrame(asked, got);
    maskRequestFrame(asked);
    const std::string requestText = describePayload(row->requestFields, payloadOf(asked, kRequestPayload));
    const std::string answerText = describePayload(row->responseFields, payloadOf(got, kAnswerPayload));
    const std::string name(row->name);

    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    vq_exchange e{};
    e.started = duration_cast<microseconds>(started.time_since_epoch()).count();
    e.duration = static_cast<int32_t>(duration_cast<microseconds>(ended - started).count());
    e.port = port;
    e.handle = handle;
    e.op = static_cast<uint8_t>(op);
    e.name = name.c_str();
    e.request = requestText.c_str();
    e.answer = answerText.c_str();
    e.status = status;

    std::lock_guard lock(mutex_);
    if (vq_watcher watcher = watcher_.load()) watcher(&e, context_);
}

} // namespace vq
