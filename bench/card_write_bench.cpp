// A whole S70 written and verified as taplab-dump writes it, over a
// pseudo-terminal at 115200 baud against vqrf32-emu: every data block and
// trailer written, read back and compared, each trailer's keys proved.
// Reports the time beside the wire time of the bytes exchanged, the writes
// and the read-backs together. Goal: at most 1.15 x the wire time (the
// median of five writes); missed, the run fails.
#include "dump/card_transfer.h"
#include "emu_process.h"
#include "links/serial/serial_link.h"
#include "links/stream/frame_exchange.h"
#include "readerapi/reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int32_t kBaud = 115200;
constexpr double kGoal = 1.15;

struct Write {
    double seconds = 0;
    std::uint64_t bytes = 0;
    double wire() const { return std::chrono::duration<double>(vq::wireTime(bytes, kBaud)).count(); }
};

} // namespace

int main() {
    vqemu::EmuProcess emu({"--pty", "--baud", "115200", "--cards", "s70"});
    if (!emu.started()) return 1;
    setenv("VQRF32_COM3", emu.path().c_str(), 1);
    const readerapi::Reader reader = readerapi::Reader::open(2, kBaud);
    if (!reader.isOpen()) {
        std::printf("the reader did not open: %s\n", reader.openFailure().c_str());
        return 1;
    }
    const dump::CardFound card = dump::findCard(reader);
    if (card.outcome != dump::CardFound::Outcome::Found) return 1;
    const dump::KeyRing keys;
    common::CardImage image = dump::readCard(reader, card, keys).image;
    dump::WriteOptions options;
    options.trailers = true;

    std::vector<Write> writes;
    for (int i = 0; i < 5; ++i) {
        for (std::size_t b = 0; b < image.blocks.size(); ++b)
            if (!image.layout().isTrailer(static_cast<int>(b)) && b != 0)
                image.blocks[b].fill(static_cast<std::uint8_t>(b + i));
        const auto before = vq::serialTraffic();
        const auto start = std::chrono::steady_clock::now();
        const dump::WriteReport report = dump::writeCard(reader, card, image, keys, options);
        Write w;
        w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto after = vq::serialTraffic();
        w.bytes = after.sent - before.sent + after.received - before.received;
        if (!report.failedSectors.empty() || report.blocksVerified != 255) {
            std::printf("the S70 was not written and verified whole (%d blocks verified)\n",
                        report.blocksVerified);
            return 1;
        }
        writes.push_back(w);
    }
    std::sort(writes.begin(), writes.end(),
              [](const Write& a, const Write& b) { return a.seconds < b.seconds; });
    const Write& median = writes[writes.size() / 2];
    const double ratio = median.seconds / median.wire();
    std::printf(
        "S70 written and verified: %.1f ms, wire %.1f ms (%llu bytes): %.3f x (goal at most %.2f x): %s\n",
        median.seconds * 1000, median.wire() * 1000, static_cast<unsigned long long>(median.bytes), ratio,
        kGoal, ratio <= kGoal ? "met" : "missed");
    return ratio <= kGoal ? 0 : 1;
}
