#include "vqproto/frame.h"

#include <array>

namespace vq {

namespace {

constexpr size_t kRequestHeader = 5;  // start, addr, op, len(2)
constexpr size_t kResponseHeader = 7; // start, addr, op, status(2), len(2)

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t get16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void finish(std::vector<uint8_t>& out) {
    put16(out, crc16(std::span<const uint8_t>(out).subspan(1)));
}

// Checks start byte, total length and crc; returns the payload length.
std::optional<size_t> check(std::span<const uint8_t> f, uint8_t start, size_t header) {
    if (f.size() < header + 2 || f[0] != start) return std::nullopt;
    size_t len = get16(f, header - 2);
    if (len > kMaxPayload || f.size() != header + len + 2) return std::nullopt;
    if (crc16(f.subspan(1, header - 1 + len)) != get16(f, header + len)) return std::nullopt;
    return len;
}

} // namespace

uint16_t crc16(std::span<const uint8_t> data) {
    static constexpr auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            auto crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            t[i] = crc;
        }
        return t;
    }();
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data)
        crc = static_cast<uint16_t>(crc << 8 ^ table[(crc >> 8 ^ b) & 0xFF]);
    return crc;
}

bool encode(const Request& r, std::vector<uint8_t>& out) {
    if (r.payload.size() > kMaxPayload) return false;
    out.clear();
    out.reserve(kRequestHeader + r.payload.size() + 2);
    out.push_back(kRequestStart);
    out.push_back(r.address);
    out.push_back(static_cast<uint8_t>(r.op));
    put16(out, static_cast<uint16_t>(r.payload.size()));
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    finish(out);
    return true;
}

bool encode(const Response& r, std::vector<uint8_t>& out) {
    if (r.payload.size() > kMaxPayload) return false;
    out.clear();
    out.reserve(kResponseHeader + r.payload.size() + 2);
    out.push_back(kResponseStart);
    out.push_back(r.address);
    out.push_back(static_cast<uint8_t>(r.op));
    put16(out, static_cast<uint16_t>(r.status));
    put16(out, static_cast<uint16_t>(r.payload.size()));
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    finish(out);
    return true;
}

std::optional<Request> decodeRequest(std::span<const uint8_t> f) {
    auto len = check(f, kRequestStart, kRequestHeader);
    if (!len) return std::nullopt;
    Request r;
    r.address = f[1];
    r.op = static_cast<Op>(f[2]);
    r.payload.assign(f.begin() + kRequestHeader, f.begin() + static_cast<ptrdiff_t>(kRequestHeader + *len));
    return r;
}

std::optional<Response> decodeResponse(std::span<const uint8_t> f) {
    auto len = check(f, kResponseStart, kResponseHeader);
    if (!len) return std::nullopt;
    Response r;
    r.address = f[1];
    r.op = static_cast<Op>(f[2]);
    r.status = static_cast<int16_t>(get16(f, 3));
    r.payload.assign(f.begin() + kResponseHeader, f.begin() + static_cast<ptrdiff_t>(kResponseHeader + *len));
    return r;
}

FrameSplitter::FrameSplitter(uint8_t startByte)
    : start_(startByte), header_(startByte == kRequestStart ? kRequestHeader : kResponseHeader) {}

std::span<const uint8_t> FrameSplitter::bytesAt(uint64_t start, uint64_t end) const {
    return std::span<const uint8_t>(buffer_).subspan(static_cast<size_t>(start - base_),
                                                     static_cast<size_t>(end - start));
}

std::vector<std::vector<uint8_t>> FrameSplitter::feed(std::span<const uint8_t> bytes) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t b : bytes)
        take(b, frames);
    return frames;
}

// One byte at a time, so that a stream cut anywhere gives the same frames.
void FrameSplitter::take(uint8_t byte, std::vector<std::vector<uint8_t>>& frames) {
    buffer_.push_back(byte);
    const uint64_t size = base_ + buffer_.size();
    if (byte == start_) awaitingLength_.push(size - 1);
    // Headers are all the same size, so they complete in the order they began.
    while (!awaitingLength_.empty() && awaitingLength_.front() + header_ <= size) {
        uint64_t start = awaitingLength_.front();
        awaitingLength_.pop();
        size_t len = get16(bytesAt(start, start + header_), header_ - 2);
        if (len <= kMaxPayload) awaitingEnd_.push({start + header_ + len + 2, start});
    }
    while (!awaitingEnd_.empty() && awaitingEnd_.top().end <= size) {
        Candidate c = awaitingEnd_.top();
        awaitingEnd_.pop();
        ++checked_;
        auto f = bytesAt(c.start, c.end);
        if (!check(f, start_, header_)) continue;
        frames.emplace_back(f.begin(), f.end());
        // Every other candidate began before this frame's end.
        awaitingLength_ = {};
        awaitingEnd_ = {};
    }
    if (awaitingLength_.empty() && awaitingEnd_.empty()) {
        base_ = size;
        buffer_.clear();
        return;
    }
    // A candidate still waiting began at most one longest frame ago.
    const size_t keep = header_ + kMaxPayload + 2;
    if (buffer_.size() >= 2 * keep) {
        const size_t drop = buffer_.size() - keep;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(drop));
        base_ += drop;
    }
}

uint8_t PayloadReader::u8() {
    if (pos_ >= p_.size()) {
        failed_ = true;
        return 0;
    }
    return p_[pos_++];
}

uint16_t PayloadReader::u16() {
    auto b = raw(2);
    return b.empty() ? 0 : static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t PayloadReader::u32() {
    auto b = raw(4);
    return b.empty()
               ? 0
               : static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
}

std::span<const uint8_t> PayloadReader::raw(size_t n) {
    if (p_.size() - pos_ < n) {
        failed_ = true;
        pos_ = p_.size();
        return {};
    }
    auto s = p_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::span<const uint8_t> PayloadReader::rest() {
    return raw(p_.size() - pos_);
}

} // namespace vq
