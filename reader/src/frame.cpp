#include "frame.h"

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
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data) {
        crc = static_cast<uint16_t>(crc ^ (b << 8));
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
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

size_t FrameSplitter::headerSize() const {
    return start_ == kRequestStart ? kRequestHeader : kResponseHeader;
}

size_t FrameSplitter::completeFrameAfter(size_t at) const {
    const size_t header = headerSize();
    for (size_t p = at + 1; p + header <= buffer_.size(); ++p) {
        if (buffer_[p] != start_) continue;
        size_t len = get16(std::span<const uint8_t>(buffer_).subspan(p), header - 2);
        if (len > kMaxPayload || buffer_.size() - p < header + len + 2) continue;
        if (check(std::span<const uint8_t>(buffer_).subspan(p, header + len + 2), start_, header)) return p;
    }
    return buffer_.size();
}

std::vector<std::vector<uint8_t>> FrameSplitter::feed(std::span<const uint8_t> bytes) {
    std::vector<std::vector<uint8_t>> frames;
    const size_t header = headerSize();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    size_t at = 0; // first byte of buffer_ still to look at
    for (;;) {
        while (at < buffer_.size() && buffer_[at] != start_) ++at; // resynchronise
        if (buffer_.size() - at < header) break;
        size_t len = get16(std::span<const uint8_t>(buffer_).subspan(at), header - 2);
        if (len > kMaxPayload) {
            ++at;
            continue;
        }
        size_t total = header + len + 2;
        if (buffer_.size() - at < total) {
            // A start byte in noise may announce a long frame; a whole frame
            // that checks out further on is not held back by it.
            size_t next = completeFrameAfter(at);
            if (next == buffer_.size()) break;
            at = next;
            continue;
        }
        auto candidate = std::span<const uint8_t>(buffer_).subspan(at, total);
        if (check(candidate, start_, header)) {
            frames.emplace_back(candidate.begin(), candidate.end());
            at += total;
        } else {
            ++at;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(at));
    return frames;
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
    return b.empty() ? 0 : static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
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

std::span<const uint8_t> PayloadReader::rest() { return raw(p_.size() - pos_); }

} // namespace vq
