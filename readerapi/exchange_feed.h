// The library's exchanges as they happen (vq_trace_watch), kept for a reader
// on another thread: the library's threads add, the window takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace readerapi {

struct Exchange {
    std::int64_t started = 0;  // microseconds since 1970
    std::int32_t duration = 0; // microseconds
    std::int16_t port = 0;
    std::int32_t handle = 0;
    std::string operation; // "Read"
    std::string request;   // "block=4", keys as zeros
    std::string answer;    // "data=…", empty when none
    std::int16_t status = 0;
};

// One feed watches at a time, as the library has one watcher: a second
// start() while another feed watches is refused.
class ExchangeFeed {
public:
    // Exchanges not taken beyond this many are dropped, and counted.
    explicit ExchangeFeed(std::size_t capacity = 100000);
    ~ExchangeFeed();
    ExchangeFeed(const ExchangeFeed&) = delete;
    ExchangeFeed& operator=(const ExchangeFeed&) = delete;

    bool start();
    // Returns once no exchange is being added any more.
    void stop();
    bool watching() const;

    // What came since the last take, oldest first.
    std::vector<Exchange> take();
    // Exchanges dropped because nobody took them in time, since the start.
    std::size_t dropped() const;

    // For the library's watcher; not for callers.
    void add(Exchange exchange);

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<Exchange> pending_;
    std::size_t dropped_ = 0;
};

} // namespace readerapi
