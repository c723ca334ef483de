// The protocol trace: every exchange of every link in one pcapng file, as
// VQRF32_TRACE names it or vq_trace_start starts it. Each record is one
// packet of link type USER0: a header of ours (TraceHeader) and the bytes.
// A trace that cannot be written stops, says why once on standard error,
// and never fails an operation.
#pragma once

#include "pcapng_file.h"
#include "vqproto/link.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace vq {

inline constexpr uint16_t kTraceLinkType = 147; // LINKTYPE_USER0
inline constexpr uint8_t kTraceVersion = 1;

// What a record holds after its header.
enum class TraceKind : uint8_t {
    Request = 1,     // a request frame, as sent
    Answer = 2,      // the bytes from the reader during one exchange: the answer frame, and any noise
    Timeout = 3,     // no answer within the time-out (no bytes)
    ApduCommand = 4, // a command APDU to the card under a PC/SC link
    ApduAnswer = 5,  // its answer: data and status word
};

// The twelve bytes before a record's bytes, little-endian:
//   version, kind, flags, 0, port (int16), 0 0, handle (int32)
inline constexpr size_t kTraceHeaderSize = 12;
inline constexpr uint8_t kTraceMasked = 0x01; // flags: keys or passwords replaced by zeros

class Trace {
public:
    // The first use starts the trace VQRF32_TRACE names (keys kept when
    // VQRF32_TRACE_KEYS is 1).
    static Trace& instance();

    // Starts writing to the file (a trace running stops first). Empty on
    // success, else why not.
    std::string start(const std::string& path, bool keepKeys);
    void stop();
    bool active() const { return active_.load(std::memory_order_relaxed); }
    bool keepsKeys() const { return keepKeys_.load(std::memory_order_relaxed); }

    void record(LinkTap::Clock::time_point when, TraceKind kind, uint8_t flags, int16_t port, int32_t handle,
                std::span<const uint8_t> bytes);

private:
    Trace();

    std::mutex mutex_;
    PcapngFile file_;
    std::string path_;
    std::atomic<bool> active_{false};
    std::atomic<bool> keepKeys_{false};
};

} // namespace vq
