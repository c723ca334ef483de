#include "connections.h"

#include "exchange_watch.h"
#include "link_factory.h"
#include "vqrf32.h"

#include <cstdint>
#include <random>

namespace vq {

Connections& Connections::instance() {
    static Connections c;
    return c;
}

int16_t Connections::exchange(Connection& c, Op op, const std::vector<uint8_t>& payload,
                              std::vector<uint8_t>* answer) {
    ExchangeWatch& watch = ExchangeWatch::instance();
    if (!watch.watching()) return exchangeOnce(c, op, payload, answer);
    const auto started = ExchangeWatch::Clock::now();
    std::vector<uint8_t> got;
    const int16_t st = exchangeOnce(c, op, payload, &got);
    watch.tell(c.trace.port(), c.trace.handle(), op, payload, st, got, started, ExchangeWatch::Clock::now());
    if (answer && st == VQ_OK) *answer = std::move(got);
    return st;
}

int16_t Connections::exchangeOnce(Connection& c, Op op, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>* answer) {
    const Operation* row = findOperation(op);
    if (!row || !row->request.fits(payload.size())) return VQ_ERR_ARG;
    const uint8_t address = c.rs485 ? c.address : kBroadcastAddress;
    Request request{address, op, payload, std::nullopt};
    if (c.sequenced) request.sequence = c.sequence++;
    std::vector<uint8_t> frame;
    if (!encode(request, frame)) return VQ_ERR_ARG;
    c.trace.sent(frame);
    auto reply = c.link->exchange(frame);
    c.trace.answered(reply);
    if (reply.empty()) return VQ_ERR_LINK;
    auto response = decodeResponse(reply);
    if (!response || response->op != op || response->address != address ||
        response->sequence != request.sequence)
        return VQ_ERR_LINK;
    if (response->status != VQ_OK) return response->payload.empty() ? response->status : VQ_ERR_LINK;
    if (!row->response.fits(response->payload.size())) return VQ_ERR_LINK;
    if (answer) *answer = std::move(response->payload);
    return VQ_OK;
}

int32_t Connections::open(int16_t port, int32_t baud, bool rs485, uint8_t address) {
    if (baud <= 0 || !LinkFactory::kindOf(port)) return VQ_INIT_BAD_ARG;
    auto c = std::make_shared<Connection>(port);
    c->link = LinkFactory::instance().make(port);
    if (!c->link) return VQ_INIT_NO_PORT;
    c->link->setTap(&c->trace);
    if (!c->link->open(baud)) return VQ_INIT_NO_PORT;
    c->rs485 = rs485;
    c->address = address;

    // The greeting is a plain frame, which every generation hears; the
    // reader's answer says whether the frames from now on carry a sequence number.
    std::vector<uint8_t> hello;
    int16_t st = exchange(*c, Op::Hello, {}, &hello);
    const bool spoken = st == VQ_OK && (hello[0] == kPlainGeneration || hello[0] == kProtocolGeneration);
    if (!spoken) {
        c->link->close();
        return st == VQ_ERR_LINK ? VQ_INIT_NO_ANSWER : VQ_INIT_INCOMPATIBLE;
    }
    c->sequenced = hello[0] == kProtocolGeneration;
    // A number of its own for each handle, so that a late answer to a handle
    // closed on this line is not taken by the next one.
    c->sequence = static_cast<uint8_t>(std::random_device{}());

    std::lock_guard lock(mutex_);
    if (open_.size() >= kMaxHandles) {
        c->link->close();
        return VQ_INIT_TOO_MANY;
    }
    // Handles are not reused soon, so a stale handle is noticed as closed.
    while (open_.count(nextHandle_))
        nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    int32_t h = nextHandle_;
    nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    c->trace.setHandle(h);
    open_.emplace(h, std::move(c));
    return h;
}

std::shared_ptr<Connections::Connection> Connections::find(int32_t handle) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

bool Connections::close(int32_t handle) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(handle);
        if (it == open_.end()) return false;
        c = std::move(it->second);
        open_.erase(it);
    }
    // Waits for an exchange still running on this handle, and on it only.
    std::lock_guard lock(c->mutex);
    c->closed = true;
    c->link->close();
    return true;
}

bool Connections::isOpen(int32_t handle) {
    return find(handle) != nullptr;
}

void Connections::reset() {
    std::map<int32_t, std::shared_ptr<Connection>> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(open_);
        busAddress_ = kBroadcastAddress;
    }
    for (auto& [h, c] : closing) {
        std::lock_guard lock(c->mutex);
        c->closed = true;
        c->link->close();
    }
}

void Connections::setBusAddress(uint8_t address) {
    std::lock_guard lock(mutex_);
    busAddress_ = address;
}

uint8_t Connections::busAddress() {
    std::lock_guard lock(mutex_);
    return busAddress_;
}

int16_t Connections::exchange(int32_t handle, Op op, const std::vector<uint8_t>& payload,
                              std::vector<uint8_t>* answer) {
    auto c = find(handle);
    if (!c) return VQ_ERR_HANDLE;
    std::lock_guard lock(c->mutex);
    if (c->closed) return VQ_ERR_HANDLE;
    return exchange(*c, op, payload, answer);
}

void Connections::followAddress(int32_t handle, uint8_t address) {
    auto c = find(handle);
    if (!c) return;
    std::lock_guard lock(c->mutex);
    // A plain handle talks to every address and keeps doing so.
    if (c->rs485) c->address = address;
}

} // namespace vq
