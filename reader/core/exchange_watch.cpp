#include "exchange_watch.h"

#include "trace_masks.h"
#include "vqproto/payload_fields.h"

#include <string>
#include <vector>

namespace vq {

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
    // Masked copies and their words, in room each thread keeps from one
    // exchange to the next: telling an exchange allocates nothing.
    thread_local std::vector<uint8_t> asked, got;
    thread_local std::string name, requestText, answerText;
    asked.assign(request.begin(), request.end());
    got.assign(answer.begin(), answer.end());
    maskAnswerPayload(op, asked, got); // reads the block asked for, which no mask changes
    maskRequestPayload(op, asked);
    const OperationFields& fields = fieldsOf(*row);
    describePayload(fields.request, asked, requestText);
    describePayload(fields.response, got, answerText);
    name.assign(row->name);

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
