#include "trace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vq {

namespace {

PcapngFile::Direction directionOf(TraceKind kind) {
    switch (kind) {
    case TraceKind::Request:
    case TraceKind::ApduCommand:
        return PcapngFile::Direction::Outbound;
    case TraceKind::Answer:
    case TraceKind::ApduAnswer:
        return PcapngFile::Direction::Inbound;
    case TraceKind::Timeout:
        break;
    }
    return PcapngFile::Direction::Unknown;
}

// Digits only, no sign or space; nothing on overflow.
std::optional<uint64_t> number(std::string_view digits) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<TraceBound> parseTraceBound(std::string_view text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    std::string_view size = text.substr(x + 1);
    unsigned shift = 0;
    if (!size.empty()) {
        switch (size.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
        if (shift) size.remove_suffix(1);
    }
    const auto files = number(text.substr(0, x));
    const auto bytes = number(size);
    if (!files || !bytes || *files == 0 || *files > TraceBound::kMostFiles || *bytes > (UINT64_MAX >> 30))
        return std::nullopt;
    const TraceBound bound{static_cast<uint32_t>(*files), *bytes << shift};
    if (!bound.valid()) return std::nullopt;
    return bound;
}

Trace& Trace::instance() {
    static Trace trace;
    return trace;
}

Trace::Trace() {
    if (const char* max = std::getenv("VQRF32_TRACE_MAX"); max && *max) {
        if (const auto bound = parseTraceBound(max))
            environmentBound_ = *bound;
        else
            environmentBoundError_ = std::string("VQRF32_TRACE_MAX=\"") + std::string(max).substr(0, 64) +
                                     "\" is not FILESxSIZE, 1 to 1000 files of 4K or more (8x64M: 8 "
                                     "files of 64 MiB): the trace keeps everything";
    }
    const char* path = std::getenv("VQRF32_TRACE");
    if (!path || !*path) return;
    const char* keys = std::getenv("VQRF32_TRACE_KEYS");
    if (auto why = start(path, keys && std::strcmp(keys, "1") == 0); !why.empty())
        std::fprintf(stderr, "vqrf32: cannot write the trace %s: %s\n", path, why.c_str());
}

Trace::~Trace() {
    stop();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
}

std::string Trace::fileName(size_t age) const {
    return age == 0 ? path_ : path_ + "." + std::to_string(age);
}

std::string Trace::start(const std::string& path, bool keepKeys) {
    std::lock_guard lock(mutex_);
    if (active_) {
        active_ = false;
        if (auto why = file_.close(); !why.empty()) failLocked(why);
    }
    if (path.empty()) return "no file name";
    if (auto why = file_.open(path, kTraceLinkType, "libvqrf32"); !why.empty()) return why;
    path_ = path;
    failed_ = false;
    // What an earlier trace left beside the file would pass for this one's.
    if (file_.regular()) {
        size_t age = 1;
        while (age <= TraceBound::kMostFiles && ::unlink(fileName(age).c_str()) == 0)
            ++age;
    }
    if (!environmentBoundError_.empty()) {
        std::fprintf(stderr, "vqrf32: %s\n", environmentBoundError_.c_str());
        environmentBoundError_.clear();
    }
    bound_ = environmentBound_;
    requests_.assign(1, 0);
    recordsInFile_ = 0;
    dropped_ = 0;
    keepKeys_ = keepKeys;
    active_ = true;
    if (!flusher_.joinable()) flusher_ = std::thread([this] { flushInTime(); });
    return {};
}

bool Trace::stop() {
    std::lock_guard lock(mutex_);
    if (active_) {
        active_ = false;
        if (auto why = file_.close(); !why.empty()) failLocked(why);
    }
    const bool whole = !failed_;
    failed_ = false;
    return whole;
}

bool Trace::limit(TraceBound bound) {
    if (!bound.valid()) return false;
    std::lock_guard lock(mutex_);
    if (!active_) return false;
    bound_ = bound;
    return true;
}

uint64_t Trace::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void Trace::record(LinkTap::Clock::time_point when, TraceKind kind, uint8_t flags, int16_t port,
                   int32_t handle, std::span<const uint8_t> bytes) {
    std::array<uint8_t, kTraceHeaderSize> head{};
    head[0] = kTraceVersion;
    head[1] = static_cast<uint8_t>(kind);
    head[2] = flags;
    const auto p = static_cast<uint16_t>(port);
    const auto h = static_cast<uint32_t>(handle);
    head[4] = static_cast<uint8_t>(p);
    head[5] = static_cast<uint8_t>(p >> 8);
    for (size_t i = 0; i < 4; ++i)
        head[8 + i] = static_cast<uint8_t>(h >> (8 * i));
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const auto direction = directionOf(kind);

    std::unique_lock lock(mutex_);
    if (!active_) return;
    if (bound_.files > 0 && file_.regular() && recordsInFile_ > 0 &&
        file_.size() + PcapngFile::packetSize(head.size() + bytes.size(), direction) > bound_.bytes) {
        rotateLocked();
        if (!active_) return;
    }
    const bool batchBegins = file_.waiting() == 0;
    file_.write(static_cast<uint64_t>(micros), direction, head, bytes);
    ++recordsInFile_;
    if (kind == TraceKind::Request) ++requests_.front();
    if (file_.waiting() >= kBatchBytes) {
        flushLocked();
    } else if (batchBegins) {
        batchBegan_ = std::chrono::steady_clock::now();
        if (flusherIdle_) {
            flusherIdle_ = false;
            lock.unlock();
            wake_.notify_one();
        }
    }
}

void Trace::flush() {
    std::lock_guard lock(mutex_);
    if (active_ && file_.waiting() > 0) flushLocked();
}

void Trace::flushLocked() {
    if (auto why = file_.flush(); !why.empty()) failLocked(why);
}

// The file, whole, becomes FILE.1, each older one a number older, and the
// ones past the bound go; then FILE starts afresh with its headers.
void Trace::rotateLocked() {
    if (auto why = file_.close(); !why.empty()) return failLocked(why);
    for (size_t age = requests_.size(); age-- > 0;) {
        const std::string name = fileName(age);
        if (age + 1 >= bound_.files) {
            if (::unlink(name.c_str()) != 0 && errno != ENOENT)
                return failLocked("deleting " + name + ": " + std::strerror(errno));
            dropped_ += requests_[age];
        } else if (::rename(name.c_str(), fileName(age + 1).c_str()) != 0 && errno != ENOENT) {
            return failLocked("renaming " + name + ": " + std::strerror(errno));
        }
    }
    requests_.insert(requests_.begin(), 0);
    requests_.resize(std::min<size_t>(requests_.size(), bound_.files));
    recordsInFile_ = 0;
    if (auto why = file_.open(path_, kTraceLinkType, "libvqrf32"); !why.empty()) failLocked(why);
}

void Trace::failLocked(const std::string& why) {
    active_ = false;
    failed_ = true;
    file_.close();
    std::fprintf(stderr, "vqrf32: the trace %s cannot be written (%s): tracing stops\n", path_.c_str(),
                 why.c_str());
}

// A batch is written out kFlushWithin after its first record at the latest,
// whether more records come or not: a crash loses no more than that.
void Trace::flushInTime() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        if (!active_ || file_.waiting() == 0) {
            flusherIdle_ = true;
            wake_.wait(lock);
            continue;
        }
        const auto due = batchBegan_ + kFlushWithin;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        flushLocked();
    }
}

} // namespace vq
