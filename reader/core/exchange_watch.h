// The one watcher of exchanges (vq_trace_watch), told each exchange in words.
#pragma once

#include "vqproto/operations.h"
#include "vqrf32.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>

namespace vq {

class ExchangeWatch {
public:
    using Clock = std::chrono::system_clock;
    static ExchangeWatch& instance();

    void set(vq_watcher watcher, void* context);
    bool watching() const { return watcher_.load(std::memory_order_relaxed) != nullptr; }
    void tell(int16_t port, int32_t handle, Op op, std::span<const uint8_t> request, int16_t status,
              std::span<const uint8_t> answer, Clock::time_point started, Clock::time_point ended);

private:
    std::mutex mutex_; // held while the watcher runs, so that set(nullptr) waits for it
    std::atomic<vq_watcher> watcher_{nullptr};
    void* context_ = nullptr;
};

} // namespace vq
