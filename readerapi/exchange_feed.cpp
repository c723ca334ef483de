#include "readerapi/exchange_feed.h"

#include "vqrf32.h"

#include <atomic>

namespace readerapi {

namespace {

std::atomic<ExchangeFeed*> watchingFeed{nullptr};

void onExchange(const vq_exchange* e, void* context) {
    Exchange x;
    x.started = e->started;
    x.duration = e->duration;
    x.port = e->port;
    x.handle = e->handle;
    x.operation = e->name ? e->name : "";
    x.request = e->request ? e->request : "";
    x.answer = e->answer ? e->answer : "";
    x.status = e->status;
    static_cast<ExchangeFeed*>(context)->add(std::move(x));
}

} // namespace

ExchangeFeed::ExchangeFeed(std::size_t capacity) : capacity_(capacity) {}

ExchangeFeed::~ExchangeFeed() {
    stop();
}

bool ExchangeFeed::watching() const {
    return watchingFeed.load() == this;
}

bool ExchangeFeed::start() {
    if (watching()) return true;
    ExchangeFeed* none = nullptr;
    if (!watchingFeed.compare_exchange_strong(none, this)) return false;
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        dropped_ = 0;
    }
    vq_trace_watch(onExchange, this);
    return true;
}

void ExchangeFeed::stop() {
    if (!watching()) return;
    vq_trace_watch(nullptr, nullptr);
    watchingFeed = nullptr;
}

std::vector<Exchange> ExchangeFeed::take() {
    std::vector<Exchange> taken;
    std::lock_guard lock(mutex_);
    taken.swap(pending_);
    // About as many will come by the next take: room for them now rather
    // than by doubling, moving every one each time, while the library waits.
    pending_.reserve(taken.size());
    return taken;
}

std::size_t ExchangeFeed::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void ExchangeFeed::add(Exchange exchange) {
    std::lock_guard lock(mutex_);
    if (pending_.size() >= capacity_) {
        ++dropped_;
        return;
    }
    pending_.push_back(std::move(exchange));
}

} // namespace readerapi
