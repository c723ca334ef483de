#include "pcsc_link.h"

#include "frame.h"
#include "pcsc_reader.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vq {

namespace {

constexpr std::string_view kPrefix = "pcsc:";

} // namespace

std::optional<std::string> pcscPattern(const std::string& device) {
    if (device.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
    return device.substr(kPrefix.size());
}

// Shared between the link and its thread, so that a thread stuck in PC/SC
// may outlive a link that was closed meanwhile and clean up after itself.
struct PcscLink::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Request> job;
    std::optional<Response> done;
    bool busy = false;     // a request is being answered
    bool given_up = false; // its caller stopped waiting
    bool stop = false;
    std::unique_ptr<PcscReader> reader;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || job.has_value(); });
            if (stop) break;
            Request request = std::move(*job);
            job.reset();
            lock.unlock();
            Response response;
            response.address = request.address;
            response.op = request.op;
            response.status = reader->handle(request.op, request.payload, response.payload);
            if (response.status != 0) response.payload.clear();
            lock.lock();
            busy = false;
            if (given_up) {
                // Whatever the card went through, find it again before using it.
                given_up = false;
                reader->forget();
            } else {
                done = std::move(response);
            }
            wake.notify_all();
        }
        reader.reset(); // disconnects, on this thread, where PC/SC was used
    }
};

PcscLink::PcscLink(std::string pattern) : pattern_(std::move(pattern)) {}

PcscLink::~PcscLink() {
    close();
}

bool PcscLink::open(int32_t) {
    close();
    auto names = pcscReaders(pattern_, pattern_.empty());
    if (names.empty()) return false;
    const std::string name = names.front();
    auto worker = std::make_shared<Worker>();
    // Contact seat and SAM slots 0-3: the other readers, in the order PC/SC lists them.
    worker->reader = std::make_unique<PcscReader>(makePcscChannel(name), [name](int index) {
        std::vector<std::string> others;
        for (auto& n : pcscReaders("", false))
            if (n != name) others.push_back(n);
        return index < static_cast<int>(others.size()) ? makePcscChannel(others[static_cast<size_t>(index)])
                                                       : nullptr;
    });
    std::thread([worker] { worker->run(); }).detach();
    worker_ = std::move(worker);
    return true;
}

void PcscLink::close() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stop = true;
    }
    worker_->wake.notify_all();
    worker_.reset();
}

std::vector<uint8_t> PcscLink::exchange(std::span<const uint8_t> frame) {
    if (!worker_) return {};
    auto request = decodeRequest(frame);
    if (!request) return {};
    const uint8_t address = request->address;
    const Op op = request->op;
    const auto deadline = std::chrono::steady_clock::now() + timeout();

    std::unique_lock lock(worker_->mutex);
    // Still stuck in the exchange given up last time: the reader is not answering.
    if (worker_->busy) return {};
    worker_->busy = true;
    worker_->done.reset();
    worker_->job = std::move(*request);
    worker_->wake.notify_all();
    if (!worker_->wake.wait_until(lock, deadline, [&] { return worker_->done.has_value(); })) {
        worker_->given_up = true;
        return {};
    }
    Response response = std::move(*worker_->done);
    worker_->done.reset();
    lock.unlock();
    response.address = address;
    response.op = op;
    std::vector<uint8_t> out;
    if (!encode(response, out)) return {};
    return out;
}

} // namespace vq
