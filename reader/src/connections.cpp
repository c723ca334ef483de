#include "connections.h"

#include "emulated_link.h"
#include "vqrf32.h"

#include <cstdint>

namespace vq {

Connections& Connections::instance() {
    static Connections c;
    return c;
}

int16_t Connections::exchange(Connection& c, Op op, const std::vector<uint8_t>& payload,
                              std::vector<uint8_t>* answer) {
    Request request{c.address, op, payload};
    std::vector<uint8_t> frame;
    if (!encode(request, frame)) return VQ_ERR_ARG;
    auto reply = c.link->exchange(frame, c.baud);
    if (reply.empty()) return VQ_ERR_LINK;
    auto response = decodeResponse(reply);
    if (!response || response->op != op || response->address != c.address) return VQ_ERR_LINK;
    if (response->status == VQ_OK && answer) *answer = std::move(response->payload);
    return response->status;
}

int32_t Connections::open(int16_t port, int32_t baud, bool rs485, uint8_t address) {
    if (baud <= 0) return VQ_INIT_BAD_ARG;
    std::unique_ptr<Link> link;
    if (port == VQRF32_USB) link = std::make_unique<EmulatedLink>();
    else if (port >= 0 && port <= 19) return VQ_INIT_NO_PORT; // serial ports are not built in yet
    else return VQ_INIT_BAD_ARG;

    Connection c{std::move(link), rs485 ? address : kBroadcastAddress, baud};
    std::vector<uint8_t> hello;
    int16_t st = exchange(c, Op::Hello, {}, &hello);
    if (st == VQ_ERR_LINK) return VQ_INIT_NO_ANSWER;
    if (st != VQ_OK || hello.size() != 1 || hello[0] != kProtocolGeneration) return VQ_INIT_INCOMPATIBLE;

    std::lock_guard lock(mutex_);
    if (open_.size() >= kMaxHandles) return VQ_INIT_TOO_MANY;
    // Handles are not reused soon, so a stale handle is noticed as closed.
    while (open_.count(nextHandle_)) nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    int32_t h = nextHandle_;
    nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    open_.emplace(h, std::move(c));
    return h;
}

bool Connections::close(int32_t handle) {
    std::lock_guard lock(mutex_);
    return open_.erase(handle) > 0;
}

bool Connections::isOpen(int32_t handle) {
    std::lock_guard lock(mutex_);
    return open_.count(handle) > 0;
}

void Connections::reset() {
    std::lock_guard lock(mutex_);
    open_.clear();
    busAddress_ = kBroadcastAddress;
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
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return VQ_ERR_HANDLE;
    return exchange(it->second, op, payload, answer);
}

void Connections::follow(int32_t handle, std::optional<uint8_t> address, std::optional<int32_t> baud) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    // A handle opened in plain mode talks to any address and keeps doing so.
    if (address && it->second.address != kBroadcastAddress) it->second.address = *address;
    if (baud) it->second.baud = *baud;
}

} // namespace vq
