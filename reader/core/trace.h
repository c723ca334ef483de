// The protocol trace: every exchange of every link in one pcapng file, as
// VQRF32_TRACE names it or vq_trace_start starts it. Each record is one
// packet of link type USER0: a header of ours (TraceHeader) and the bytes.
// A trace that cannot be written stops, says why once on standard error,
// and never fails an operation.
//
// Records wait in memory and go to the file in batches: at the latest
// 100 ms after the first of a batch (a thread of the trace's own sees to
// it, so no further record is needed), after every exchange that took a
// millisecond or more (on such a line a write costs nothing), when a batch
// reaches 64 KB, and when the trace stops.
//
// A bounded trace keeps its latest files: FILE, the newest, then FILE.1,
// FILE.2 ... the older ones, each a whole pcapng file of at most the bound's
// bytes (a record larger than that alone in its file).
#pragma once

#include "pcapng_file.h"
#include "vqproto/link.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// How much of a trace is kept: its latest `files` files of at most `bytes`
// each. No files: all of it.
struct TraceBound {
    static constexpr uint32_t kMostFiles = 1000;
    static constexpr uint64_t kLeastBytes = 4096; // room for the headers and a few exchanges
    uint32_t files = 0;
    uint64_t bytes = 0;
    bool valid() const { return files == 0 || (files <= kMostFiles && bytes >= kLeastBytes); }
};

// VQRF32_TRACE_MAX's form, FILESxSIZE: "8x64M" is 8 files of 64 MiB. SIZE is
// bytes, or with K, M or G (either case) KiB, MiB or GiB. Nothing when the
// text is not of that form or its bound is not valid().
std::optional<TraceBound> parseTraceBound(std::string_view text);

class Trace {
public:
    // The first use starts the trace VQRF32_TRACE names (keys kept when
    // VQRF32_TRACE_KEYS is 1), bounded as VQRF32_TRACE_MAX says.
    static Trace& instance();
    ~Trace();

    // Starts writing to the file, bounded as VQRF32_TRACE_MAX says (a trace
    // running stops first). The older files of an earlier trace there
    // (FILE.1 ...) are deleted. Empty on success, else why not.
    std::string start(const std::string& path, bool keepKeys);
    // False when the trace stopped by itself since it started, or its last
    // records could not be written: the file does not hold every exchange.
    bool stop();
    // Bounds the trace running from its next record on; false when none runs
    // or the bound is not valid().
    bool limit(TraceBound bound);
    // The exchanges (their requests) that went with the files the running
    // trace deleted.
    uint64_t dropped() const;
    bool active() const { return active_.load(std::memory_order_relaxed); }
    bool keepsKeys() const { return keepKeys_.load(std::memory_order_relaxed); }

    void record(LinkTap::Clock::time_point when, TraceKind kind, uint8_t flags, int16_t port, int32_t handle,
                std::span<const uint8_t> bytes);
    // Writes out the records waiting: after an exchange slow enough that the
    // write costs nothing beside it.
    void flush();

    static constexpr std::chrono::milliseconds kFlushWithin{100};
    static constexpr size_t kBatchBytes = 64 * 1024;

private:
    Trace();
    std::string fileName(size_t age) const;
    void flushLocked();
    void rotateLocked();
    void failLocked(const std::string& why);
    bool failed_ = false; // since the last start
    void flushInTime();

    mutable std::mutex mutex_;
    PcapngFile file_;
    std::string path_;
    TraceBound bound_;
    TraceBound environmentBound_;
    std::string environmentBoundError_; // said at the first start it bounds
    // The requests in FILE, FILE.1 ...: what a deleted file takes with it.
    std::vector<uint64_t> requests_;
    uint64_t recordsInFile_ = 0;
    uint64_t dropped_ = 0;
    std::atomic<bool> active_{false};
    std::atomic<bool> keepKeys_{false};

    // The flusher: waits, idle, until a batch begins, then until it is due.
    std::thread flusher_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point batchBegan_;
    bool flusherIdle_ = false;
    bool ending_ = false;
};

} // namespace vq
