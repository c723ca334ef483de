#include "trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

} // namespace

Trace& Trace::instance() {
    static Trace trace;
    return trace;
}

Trace::Trace() {
    const char* path = std::getenv("VQRF32_TRACE");
    if (!path || !*path) return;
    const char* keys = std::getenv("VQRF32_TRACE_KEYS");
    if (auto why = start(path, keys && std::strcmp(keys, "1") == 0); !why.empty())
        std::fprintf(stderr, "vqrf32: cannot write the trace %s: %s\n", path, why.c_str());
}

std::string Trace::start(const std::string& path, bool keepKeys) {
    std::lock_guard lock(mutex_);
    active_ = false;
    file_.close();
    if (path.empty()) return "no file name";
    if (auto why = file_.open(path, kTraceLinkType, "libvqrf32"); !why.empty()) return why;
    path_ = path;
    keepKeys_ = keepKeys;
    active_ = true;
    return {};
}

void Trace::stop() {
    std::lock_guard lock(mutex_);
    active_ = false;
    file_.close();
}

void Trace::record(LinkTap::Clock::time_point when, TraceKind kind, uint8_t flags, int16_t port,
                   int32_t handle, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> packet(kTraceHeaderSize);
    packet[0] = kTraceVersion;
    packet[1] = static_cast<uint8_t>(kind);
    packet[2] = flags;
    const auto p = static_cast<uint16_t>(port);
    const auto h = static_cast<uint32_t>(handle);
    packet[4] = static_cast<uint8_t>(p);
    packet[5] = static_cast<uint8_t>(p >> 8);
    for (int i = 0; i < 4; ++i)
        packet[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();

    std::lock_guard lock(mutex_);
    if (!active_) return;
    if (auto why = file_.write(static_cast<uint64_t>(micros), directionOf(kind), packet); !why.empty()) {
        active_ = false;
        std::fprintf(stderr, "vqrf32: the trace %s cannot be written (%s): tracing stops\n", path_.c_str(),
                     why.c_str());
    }
}

} // namespace vq
