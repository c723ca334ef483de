#include "vqproto/frame.h"

#include <array>

namespace vq {

namespace {

constexpr size_t kRequestHeader = 5;  // start, addr, op, len(2)
constexpr size_t kResponseHeader = 7; // start, addr, op, status(2), len(2)
constexpr size_t kSequence = 1;       // the sequence number after op, in the sequenced form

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

// Checks total length and crc of a frame whose header is `header` bytes; returns the payload length.
std::optional<size_t> check(std::span<const uint8_t> f, size_t header) {
    if (header == 0 || f.size() < header + 2) return std::nullopt;
    size_t len = get16(f, header - 2);
    if (len > kMaxPayload || f.size() != header + len + 2) return std::nullopt;
    if (crc16(f.subspan(1, header - 1 + len)) != get16(f, header + len)) return std::nullopt;
    return len;
}

// Start byte, address, operation and, when given, the sequence number.
void putHead(std::vector<uint8_t>& out, uint8_t plain, uint8_t sequenced, uint8_t address, Op op,
             std::optional<uint8_t> sequence) {
    out.push_back(sequence ? sequenced : plain);
    out.push_back(address);
    out.push_back(static_cast<uint8_t>(op));
    if (sequence) out.push_back(*sequence);
}

} // namespace

size_t requestHeaderSize(uint8_t start) {
    return start == kRequestStart            ? kRequestHeader
           : start == kSequencedRequestStart ? kRequestHeader + kSequence
                                             : 0;
}

size_t responseHeaderSize(uint8_t start) {
    return start == kResponseStart            ? kResponseHeader
           : start == kSequencedResponseStart ? kResponseHeader + kSequence
                                              : 0;
}

Response answerTo(const Request& request, int16_t status, std::vector<uint8_t> payload) {
    return Response{request.address, request.op, status, std::move(payload), request.sequence};
}

namespace {

// CRC-16/CCITT-FALSE, two bytes a step: kCrcTables[0][x] is the crc of byte
// x followed by nothing, kCrcTables[1][x] of byte x followed by a zero byte.
// The crc being linear, the two bytes' lookups are independent of each other.
constexpr auto kCrcTables = [] {
    std::array<std::array<uint16_t, 256>, 2> t{};
    for (unsigned i = 0; i < 256; ++i) {
        auto crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        t[0][i] = crc;
    }
    for (unsigned i = 0; i < 256; ++i)
        t[1][i] = static_cast<uint16_t>(t[0][i] << 8 ^ t[0][t[0][i] >> 8]);
    return t;
}();

} // namespace

uint16_t crc16(std::span<const uint8_t> data) {
    uint16_t crc = 0xFFFF;
    size_t i = 0;
    for (; i + 2 <= data.size(); i += 2)
        crc = static_cast<uint16_t>(kCrcTables[1][(crc >> 8 ^ data[i]) & 0xFF] ^
                                    kCrcTables[0][(crc ^ data[i + 1]) & 0xFF]);
    if (i < data.size()) crc = static_cast<uint16_t>(crc << 8 ^ kCrcTables[0][(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

bool encode(const Request& r, std::vector<uint8_t>& out) {
    if (r.payload.size() > kMaxPayload) return false;
    out.clear();
    out.reserve(kRequestHeader + kSequence + r.payload.size() + 2);
    putHead(out, kRequestStart, kSequencedRequestStart, r.address, r.op, r.sequence);
    put16(out, static_cast<uint16_t>(r.payload.size()));
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    finish(out);
    return true;
}

bool encode(const Response& r, std::vector<uint8_t>& out) {
    if (r.payload.size() > kMaxPayload) return false;
    out.clear();
    out.reserve(kResponseHeader + kSequence + r.payload.size() + 2);
    putHead(out, kResponseStart, kSequencedResponseStart, r.address, r.op, r.sequence);
    put16(out, static_cast<uint16_t>(r.status));
    put16(out, static_cast<uint16_t>(r.payload.size()));
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    finish(out);
    return true;
}

std::optional<Request> decodeRequest(std::span<const uint8_t> f) {
    const size_t header = f.empty() ? 0 : requestHeaderSize(f[0]);
    auto len = check(f, header);
    if (!len) return std::nullopt;
    Request r;
    r.address = f[1];
    r.op = static_cast<Op>(f[2]);
    if (f[0] == kSequencedRequestStart) r.sequence = f[3];
    r.payload.assign(f.begin() + static_cast<ptrdiff_t>(header),
                     f.begin() + static_cast<ptrdiff_t>(header + *len));
    return r;
}

std::optional<Response> decodeResponse(std::span<const uint8_t> f) {
    const size_t header = f.empty() ? 0 : responseHeaderSize(f[0]);
    auto len = check(f, header);
    if (!len) return std::nullopt;
    Response r;
    r.address = f[1];
    r.op = static_cast<Op>(f[2]);
    const size_t at = f[0] == kSequencedResponseStart ? 4 : 3;
    if (at == 4) r.sequence = f[3];
    r.status = static_cast<int16_t>(get16(f, at));
    r.payload.assign(f.begin() + static_cast<ptrdiff_t>(header),
                     f.begin() + static_cast<ptrdiff_t>(header + *len));
    return r;
}

bool answersRequest(std::span<const uint8_t> response, std::span<const uint8_t> request) {
    if (response.size() < 4 || request.size() < 4) return false;
    if (response[1] != request[1] || response[2] != request[2]) return false;
    const bool sequenced = request[0] == kSequencedRequestStart;
    if (sequenced != (response[0] == kSequencedResponseStart)) return false;
    return !sequenced || response[3] == request[3];
}

FrameSplitter::FrameSplitter(Sender sender)
    : sender_(sender), forms_{sender == Sender::Host ? Form{kRequestStart, kRequestHeader, {}}
                                                     : Form{kResponseStart, kResponseHeader, {}},
                              sender == Sender::Host
                                  ? Form{kSequencedRequestStart, kRequestHeader + kSequence, {}}
                                  : Form{kSequencedResponseStart, kResponseHeader + kSequence, {}}} {}

std::span<const uint8_t> FrameSplitter::bytesAt(uint64_t start, uint64_t end) const {
    return std::span<const uint8_t>(buffer_).subspan(static_cast<size_t>(start - base_),
                                                     static_cast<size_t>(end - start));
}

bool FrameSplitter::waiting() const {
    return !awaitingEnd_.empty() || !forms_[0].awaitingLength.empty() || !forms_[1].awaitingLength.empty();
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
    for (Form& form : forms_) {
        if (byte == form.start) form.awaitingLength.push(size - 1);
        // The headers of one form are all the same size, so they complete in the order they began.
        while (!form.awaitingLength.empty() && form.awaitingLength.front() + form.header <= size) {
            uint64_t start = form.awaitingLength.front();
            form.awaitingLength.pop();
            size_t len = get16(bytesAt(start, start + form.header), form.header - 2);
            if (len <= kMaxPayload) awaitingEnd_.push({start + form.header + len + 2, start});
        }
    }
    while (!awaitingEnd_.empty() && awaitingEnd_.top().end <= size) {
        Candidate c = awaitingEnd_.top();
        awaitingEnd_.pop();
        ++checked_;
        auto f = bytesAt(c.start, c.end);
        const size_t header = sender_ == Sender::Host ? requestHeaderSize(f[0]) : responseHeaderSize(f[0]);
        if (!check(f, header)) continue;
        frames.emplace_back(f.begin(), f.end());
        // Every other candidate began before this frame's end.
        for (Form& form : forms_)
            form.awaitingLength = {};
        awaitingEnd_ = {};
    }
    if (!waiting()) {
        base_ = size;
        buffer_.clear();
        return;
    }
    // A candidate still waiting began at most one longest frame ago.
    const size_t keep = kResponseHeader + kSequence + kMaxPayload + 2;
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
