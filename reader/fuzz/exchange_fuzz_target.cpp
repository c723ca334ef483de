// The frame exchange of the byte links fed what a hostile line delivers:
// late answers to earlier requests, noise, answers cut short or garbled, in
// pieces of any size. Whatever comes, an answer taken is the request's own
// (it decodes, and repeats the address, operation and sequence number), and
// the same bytes in a trace are masked without growing or shrinking.
#include "core/trace_masks.h"
#include "links/stream/frame_exchange.h"
#include "vqproto/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// A line that delivers the bytes it was given in pieces, then stays silent.
class ScriptedLine : public vq::ByteStream {
public:
    ScriptedLine(std::span<const uint8_t> bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
    // What the line delivers comes after the request: nothing stale to drop.
    void flushInput(Clock::time_point) override {}
    bool write(std::span<const uint8_t>, Clock::time_point) override { return true; }
    std::optional<size_t> read(std::span<uint8_t> into, Clock::time_point) override {
        const size_t n = std::min({into.size(), piece_, bytes_.size() - at_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
        at_ += n;
        return n; // 0 once all is delivered: the time is up
    }

private:
    std::span<const uint8_t> bytes_;
    size_t piece_;
    size_t at_ = 0;
};

std::vector<uint8_t> encoded(const auto& message) {
    std::vector<uint8_t> frame;
    vq::encode(message, frame);
    return frame;
}

} // namespace

// Input: sequence number, piece size, block read, whether the request's own
// answer follows; then the bytes the line delivers before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t sequence = data[0];
    const size_t piece = 1 + data[1] % 64;
    const uint8_t block = data[2];
    const bool answered = data[3] & 1;
    const auto noise = std::span(data, size).subspan(4);

    const vq::Request request{vq::kBroadcastAddress, vq::Op::Read, {block}, sequence};
    const auto requestFrame = encoded(request);
    const auto own = encoded(vq::answerTo(request, 0, std::vector<uint8_t>(16, 0xA5)));
    std::vector<uint8_t> line(noise.begin(), noise.end());
    if (answered) line.insert(line.end(), own.begin(), own.end());

    ScriptedLine stream(line, piece);
    vq::TrafficCounter traffic;
    const auto answer = vq::exchangeFrame(stream, requestFrame,
                                          vq::ByteStream::Clock::now() + std::chrono::seconds(10), traffic);
    if (!answer.empty() && (!vq::decodeResponse(answer) || !vq::answersRequest(answer, requestFrame)))
        __builtin_trap(); // another request's answer taken for this one's
    // With no start byte of an answer before it, nothing can stand in for the own answer.
    const bool clear = std::none_of(noise.begin(), noise.end(), [](uint8_t b) {
        return b == vq::kResponseStart || b == vq::kSequencedResponseStart;
    });
    if (answered && clear && answer != own) __builtin_trap();

    // The line's bytes in a trace, with a trailer read among the requests still waiting.
    const std::vector<std::vector<uint8_t>> asked{
        requestFrame,
        encoded(vq::Request{vq::kBroadcastAddress, vq::Op::Read, {7}, static_cast<uint8_t>(sequence - 1)}),
        encoded(vq::Request{vq::kBroadcastAddress, vq::Op::ReadShc1102, {8}})};
    std::vector<uint8_t> traced = line;
    vq::maskLineBytes(traced, asked);
    if (traced.size() != line.size()) __builtin_trap();
    return 0;
}
