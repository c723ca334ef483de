// Failures that tests inject into the library's C operations: the nth call of
// an operation returns a given result without reaching the reader. Works
// whether or not calls are logged.
#pragma once

#include "vqcore/control_hooks.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

class InjectedFailures {
public:
    using Returns = hooks::Returns;
    // The kind of result of a C operation, or nothing for a name that is none.
    static std::optional<Returns> returnsOf(std::string_view operation);

    static InjectedFailures& instance();

    // The caller has checked operation, nth and result.
    void add(std::string operation, int nth, int32_t result);
    // A failure due at this call of the operation, if any. Every pending
    // failure of the operation counts the call; the first one due fires, and
    // one due at the same call waits for the next.
    std::optional<int32_t> take(const char* operation);
    void clear();

private:
    struct Pending {
        std::string operation;
        int callsLeft;
        int32_t result;
    };
    std::atomic<bool> any_{false}; // spares the lock on every call when nothing is pending
    std::mutex mutex_;
    std::vector<Pending> pending_;
};

} // namespace vq
