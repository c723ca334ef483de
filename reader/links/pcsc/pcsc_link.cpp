#include "pcsc_link.h"

#include "pcsc_reader.h"
#include "vqproto/frame.h"
#include "vqproto/open_failure.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vq {

// Shared between the link and its thread, so that a thread stuck in PC/SC
// may outlive a link that was closed meanwhile and clean up after itself.
//
// Handing a request over and its answer back costs two thread wake-ups,
// more than a PC/SC exchange with a fast reader takes. So each side first
// waits up to a millisecond giving way (sched_yield) and watching a flag, and only
// then sleeps: one read after another passes between threads that are awake.
struct PcscLink::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    // Set under the mutex, read without it while giving way.
    std::atomic<bool> hasJob{false};
    std::atomic<bool> hasAnswer{false};
    std::atomic<bool> stop{false};
    Request job;
    Response answer;
    bool busy = false;    // a request is being answered
    bool givenUp = false; // its caller stopped waiting
    std::unique_ptr<PcscReader> reader;

    // Waits until flag is set or the deadline, giving way for a while first.
    bool await(std::unique_lock<std::mutex>& lock, const std::atomic<bool>& flag,
               std::chrono::steady_clock::time_point deadline) {
        const auto spinUntil = std::min(deadline, std::chrono::steady_clock::now() + kAwake);
        lock.unlock();
        while (!flag.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil)
            std::this_thread::yield();
        lock.lock();
        return wake.wait_until(lock, deadline, [&] { return flag.load(std::memory_order_acquire); });
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            while (!hasJob && !stop)
                await(lock, hasJob, std::chrono::steady_clock::now() + std::chrono::hours(1));
            if (stop) break;
            hasJob = false;
            Request request = std::move(job);
            lock.unlock();
            Response response;
            response.address = request.address;
            response.op = request.op;
            response.status = reader->handle(request.op, request.payload, response.payload);
            if (response.status != 0) response.payload.clear();
            lock.lock();
            busy = false;
            if (givenUp) {
                // Whatever the card went through, find it again before using it.
                givenUp = false;
                reader->forget();
                continue;
            }
            answer = std::move(response);
            hasAnswer = true;
            wake.notify_all();
        }
        reader.reset(); // disconnects, on this thread, where PC/SC was used
    }

    static constexpr std::chrono::microseconds kAwake{1000};
};

PcscLink::PcscLink(std::string pattern) : pattern_(std::move(pattern)) {}

std::unique_ptr<Link> makePcscLink(std::string_view name) {
    return std::make_unique<PcscLink>(std::string(name));
}

PcscLink::~PcscLink() {
    close();
}

bool PcscLink::open(int32_t) {
    close();
    auto names = pcscReaders(pattern_, pattern_.empty());
    if (names.empty()) {
        tellOpenFailure(pattern_.empty()
                            ? "no PC/SC reader with a card, or no PC/SC service"
                            : "no PC/SC reader whose name holds \"" + pattern_ + "\", or no PC/SC service");
        return false;
    }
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
        worker_->hasJob = true; // wakes it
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
    const auto sequence = request->sequence;
    const auto deadline = std::chrono::steady_clock::now() + timeout();

    std::unique_lock lock(worker_->mutex);
    // Still stuck in the exchange given up last time: the reader is not answering.
    if (worker_->busy) return {};
    worker_->busy = true;
    worker_->hasAnswer = false;
    LinkTap* const tap = this->tap();
    worker_->reader->setRecording(tap != nullptr);
    worker_->job = std::move(*request);
    worker_->hasJob = true;
    worker_->wake.notify_all();
    if (!worker_->await(lock, worker_->hasAnswer, deadline)) {
        worker_->givenUp = true;
        return {};
    }
    worker_->hasAnswer = false;
    Response response = std::move(worker_->answer);
    const auto apdus = worker_->reader->takeApdus();
    lock.unlock();
    if (tap)
        for (const auto& apdu : apdus)
            tap->apdu(apdu.when, apdu.command, apdu.bytes);
    response.address = address;
    response.op = op;
    response.sequence = sequence;
    std::vector<uint8_t> out;
    if (!encode(response, out)) return {};
    return out;
}

} // namespace vq
