// One connection's part of the protocol trace: the request it sends, what
// its link saw come back (or that nothing did), and the APDUs beneath a
// PC/SC link, with keys masked unless the trace keeps them.
#pragma once

#include "vqproto/link.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vq {

class ConnectionTrace : public LinkTap {
public:
    explicit ConnectionTrace(int16_t port) : port_(port) {}
    // 0 until the handle is given: the opening exchange.
    void setHandle(int32_t handle) { handle_ = handle; }
    int16_t port() const { return port_; }
    int32_t handle() const { return handle_; }

    bool recording() const override;
    void lineBytes(std::span<const uint8_t> bytes) override;
    void apdu(Clock::time_point when, bool command, std::span<const uint8_t> bytes) override;

    // Around one exchange.
    void sent(std::span<const uint8_t> request);
    void answered(std::span<const uint8_t> reply);

    // At most this many of the last bytes off the line are kept for one exchange.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    // Requests that never had their answer and whose answer could hold a
    // key, remembered so that their late answer is masked whenever it comes.
    static constexpr size_t kMaxUnanswered = 16;
    // An exchange that takes this long has its records written out as it
    // ends: beside it the write costs nothing.
    static constexpr std::chrono::milliseconds kSlowExchange{1};

private:
    // The records of an exchange that was traced or went unanswered.
    void keep(std::span<const uint8_t> reply);

    int16_t port_;
    int32_t handle_ = 0;
    bool tracing_ = false;            // the exchange under way was recorded from its request on
    Clock::time_point sentAt_;        // when its request went
    std::span<const uint8_t> asking_; // the request under way, between sent() and answered()
    // The exchange's request first, then the unanswered ones that may carry keys.
    std::vector<std::vector<uint8_t>> asked_;
    std::vector<uint8_t> line_;
    std::vector<uint8_t> record_; // a record's bytes as masked, its room kept from one to the next
    std::vector<uint8_t> lastCommand_;
};

} // namespace vq
