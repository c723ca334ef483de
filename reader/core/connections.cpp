#include "connections.h"

#include "exchange_watch.h"
#include "link_factory.h"
#include "link_table.h"
#include "port_devices.h"
#include "vqproto/open_failure.h"
#include "vqproto/status_texts.h"
#include "vqrf32.h"

#include <cstdint>
#include <random>
#include <string>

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
    // The request and its frame are built in room this thread keeps from one
    // exchange to the next.
    thread_local Request request;
    thread_local std::vector<uint8_t> frame;
    request.address = address;
    request.op = op;
    request.payload.assign(payload.begin(), payload.end());
    request.sequence = c.sequenced ? std::optional<uint8_t>(c.sequence++) : std::nullopt;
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

namespace {

thread_local std::string lastOpenFailure;

std::string portName(int16_t port) {
    return port == VQRF32_USB ? std::string("USB") : "COM" + std::to_string(port + 1);
}

// The device the port opens, as the user set it (its link was made for it,
// or the environment names it); else the port.
std::string deviceName(int16_t port, const Link* link) {
    if (link && !link->device().empty()) return link->device();
    const auto kind = LinkFactory::kindOf(port);
    if (!kind) return "port " + std::to_string(port);
    if (*kind == PortKind::Com) return comDevice(port);
    return usbDevice().value_or(portName(port));
}

} // namespace

const std::string& Connections::openFailure() {
    return lastOpenFailure;
}

void Connections::forgetOpenFailure() {
    lastOpenFailure.clear();
}

int32_t Connections::refuseOpen(int32_t result, std::string why) {
    lastOpenFailure = std::move(why);
    return result;
}

int32_t Connections::open(int16_t port, int32_t baud, bool rs485, uint8_t address) {
    return openLink(port, nullptr, baud, rs485, address);
}

int32_t Connections::openDevice(const std::string& device, int32_t baud, bool rs485, uint8_t address) {
    return openLink(kDevicePort, &device, baud, rs485, address);
}

int32_t Connections::openLink(int16_t port, const std::string* wanted, int32_t baud, bool rs485,
                              uint8_t address) {
    clearOpenFailure();
    forgetOpenFailure();
    std::shared_ptr<Connection> c;
    const int32_t result = tryOpen(port, wanted, baud, rs485, address, c);
    if (result > 0) return result;
    const std::string device = wanted ? *wanted : deviceName(port, c ? c->link.get() : nullptr);
    std::string cause = openFailureCause();
    if (cause.empty()) {
        const char* meaning = statusMeaning(result);
        cause = meaning ? meaning : "open failed";
    }
    if (const int32_t holder = holderOf(device); holder > 0)
        cause += "; this program has it open (handle " + std::to_string(holder) + ")";
    lastOpenFailure = device + ": " + cause;
    return result;
}

int32_t Connections::holderOf(const std::string& device) {
    std::lock_guard lock(mutex_);
    for (const auto& [h, c] : open_)
        if (c->link && c->link->device() == device) return h;
    return 0;
}

int32_t Connections::tryOpen(int16_t port, const std::string* device, int32_t baud, bool rs485,
                             uint8_t address, std::shared_ptr<Connection>& c) {
    if (!device && !LinkFactory::kindOf(port)) {
        tellOpenFailure("no such port; COM1-COM20 are 0-19, USB is 100");
        return VQ_INIT_BAD_ARG;
    }
    if (baud <= 0) {
        tellOpenFailure("baud rate " + std::to_string(baud) + " is no rate");
        return VQ_INIT_BAD_ARG;
    }
    c = std::make_shared<Connection>(port);
    c->link = device ? linkForDevice(*device) : LinkFactory::instance().make(port);
    if (!c->link) return VQ_INIT_NO_PORT;
    c->link->setTap(&c->trace);
    if (!c->link->open(baud)) return VQ_INIT_NO_PORT;
    clearOpenFailure(); // what a link met on its way to opening is not why the rest fails
    c->rs485 = rs485;
    c->address = address;

    // The greeting is a plain frame, which every generation hears; the
    // reader's answer says whether the frames from now on carry a sequence number.
    std::vector<uint8_t> hello;
    int16_t st = exchange(*c, Op::Hello, {}, &hello);
    const bool spoken = st == VQ_OK && (hello[0] == kPlainGeneration || hello[0] == kProtocolGeneration);
    if (!spoken) {
        c->link->close();
        if (st == VQ_ERR_LINK) {
            tellOpenFailure("the port opened, but no reader answered at " + std::to_string(baud) +
                            " baud within " + std::to_string(c->link->timeout().count()) + " ms");
            return VQ_INIT_NO_ANSWER;
        }
        tellOpenFailure(st == VQ_OK ? "the reader speaks protocol generation " + std::to_string(hello[0]) +
                                          ", this library " + std::to_string(kPlainGeneration) + " and " +
                                          std::to_string(kProtocolGeneration)
                                    : "the reader refused the greeting (status " + std::to_string(st) + ")");
        return VQ_INIT_INCOMPATIBLE;
    }
    c->sequenced = hello[0] == kProtocolGeneration;
    // A number of its own for each handle, so that a late answer to a handle
    // closed on this line is not taken by the next one.
    c->sequence = static_cast<uint8_t>(std::random_device{}());

    std::lock_guard lock(mutex_);
    if (open_.size() >= kMaxHandles) {
        c->link->close();
        tellOpenFailure(std::to_string(kMaxHandles) + " readers are open already");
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
