// A way to a reader: frames out, frames back. One link per open handle;
// Connections never calls one link from two threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vq {

// What a trace wants of a link besides the frames it exchanges: the bytes
// as they came off the line (noise and cut frames too), and the APDUs of a
// card channel beneath the link. The connection that owns the link owns
// its tap; a link only calls it from the exchange it is in.
class LinkTap {
public:
    using Clock = std::chrono::system_clock;
    virtual ~LinkTap() = default;
    // Whether anything is being recorded: a link may skip its work when not.
    virtual bool recording() const = 0;
    virtual void lineBytes(std::span<const uint8_t> bytes) = 0;
    virtual void apdu(Clock::time_point when, bool command, std::span<const uint8_t> bytes) = 0;
};

class Link {
public:
    virtual ~Link() = default;

    // Opens the way to the reader at the baud rate; false when the port
    // cannot be opened, having told why (vqproto/open_failure.h).
    virtual bool open(int32_t baud) = 0;
    virtual void close() = 0;
    // Sends one request frame; returns the answer frame, or nothing when the
    // reader did not answer within timeout().
    virtual std::vector<uint8_t> exchange(std::span<const uint8_t> request) = 0;

    std::chrono::milliseconds timeout() const { return timeout_; }
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }

    // The device string the link was made for ("tcp:host:4001"), as a
    // user names it in a message; empty when made otherwise.
    const std::string& device() const { return device_; }
    void setDevice(std::string device) { device_ = std::move(device); }

    // Null when no one listens.
    LinkTap* tap() const { return tap_ && tap_->recording() ? tap_ : nullptr; }
    void setTap(LinkTap* tap) { tap_ = tap; }

private:
    std::chrono::milliseconds timeout_{500};
    std::string device_;
    LinkTap* tap_ = nullptr;
};

} // namespace vq
