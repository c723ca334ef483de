// The reader-access library on the emulated reader, through the public C
// operations. Goal: one block read (ReadHex) in at most 2 µs, the median
// of the repetitions; missed, the run fails.
#include "goal_reporter.h"
#include "readerapi/exchange_feed.h"
#include "vqemu/control.h"
#include "vqproto/frame.h"
#include "vqrf32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int32_t openReader() {
    vqemu::reset();
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareOne);
    return vq_init(VQRF32_USB, 115200);
}

// Block 4 read over and over; `afterEach` runs after every read.
template <class F> void readBlock(benchmark::State& state, F afterEach) {
    int32_t h = openReader();
    uint32_t serial = 0;
    if (vq_card(h, 0, &serial) != VQ_OK || vq_authentication(h, 0, 1) != VQ_OK) {
        state.SkipWithError("no card");
        return;
    }
    char text[VQ_BLOCK_HEX_SIZE];
    for (auto _ : state) {
        if (vq_read_hex(h, 4, text) != VQ_OK) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(text);
        afterEach();
    }
    vqemu::reset();
}

constexpr double kReadHexGoalNs = 2000;

void ReadHex(benchmark::State& state) {
    readBlock(state, [] {});
    state.counters["goal_ns"] = kReadHexGoalNs;
}
BENCHMARK(ReadHex);

// The same read with every exchange going to a trace file.
void ReadHexTraced(benchmark::State& state) {
    const std::string file = "/tmp/reader_bench_" + std::to_string(getpid()) + ".pcapng";
    if (vq_trace_start(file.c_str(), 0) != VQ_OK) {
        state.SkipWithError("cannot trace");
        return;
    }
    ReadHex(state);
    vq_trace_stop();
    std::remove(file.c_str());
}
BENCHMARK(ReadHexTraced);

// The same read with the trace window's feed watching, taken as the window
// takes it (here every 1,000 reads rather than five times a second).
void ReadHexWatched(benchmark::State& state) {
    readerapi::ExchangeFeed feed;
    if (!feed.start()) {
        state.SkipWithError("cannot watch");
        return;
    }
    int reads = 0;
    readBlock(state, [&] {
        if (++reads % 1000 == 0) benchmark::DoNotOptimize(feed.take());
    });
    feed.stop();
}
BENCHMARK(ReadHexWatched);

// A whole MIFARE One card: a card request before each sector, its
// authentication, then its four blocks.
void FullCardPass(benchmark::State& state) {
    int32_t h = openReader();
    char text[VQ_BLOCK_HEX_SIZE];
    for (auto _ : state) {
        for (uint8_t sector = 0; sector < 16; ++sector) {
            uint32_t serial = 0;
            if (vq_card(h, 0, &serial) != VQ_OK || vq_authentication(h, 0, sector) != VQ_OK) {
                state.SkipWithError("authentication failed");
                return;
            }
            for (uint8_t k = 0; k < 4; ++k)
                if (vq_read_hex(h, static_cast<uint8_t>(4 * sector + k), text) != VQ_OK)
                    state.SkipWithError("read");
        }
    }
    vqemu::reset();
}
BENCHMARK(FullCardPass)->Unit(benchmark::kMicrosecond);

// The serial-line splitter, in bytes per second, fed byte by byte as a slow
// line may deliver. A 115200-baud line carries about 11.5 KB/s.
void splitStream(benchmark::State& state, const std::vector<uint8_t>& stream) {
    for (auto _ : state) {
        vq::FrameSplitter splitter(vq::Sender::Reader);
        size_t frames = 0;
        for (size_t at = 0; at < stream.size(); ++at)
            frames += splitter.feed(std::span(stream).subspan(at, 1)).size();
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// A start byte announcing the longest frame, then one every four bytes
// announcing a 512-byte frame, none with a good crc.
void SplitterOnCraftedNoise(benchmark::State& state) {
    std::vector<uint8_t> noise = {0x5A, 0, 0, 0, 0, 0x00, 0x04};
    while (noise.size() < 64 * 1024)
        noise.insert(noise.end(), {0x5A, 0x00, 0x02, 0x00});
    splitStream(state, noise);
}
BENCHMARK(SplitterOnCraftedNoise)->Unit(benchmark::kMillisecond);

// Back-to-back block reads as the reader answers them.
void SplitterOnCleanFrames(benchmark::State& state) {
    std::vector<uint8_t> stream, frame;
    while (stream.size() < 64 * 1024) {
        vq::encode(
            vq::Response{1, vq::Op::Read, 0, std::vector<uint8_t>(16, static_cast<uint8_t>(stream.size()))},
            frame);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    splitStream(state, stream);
}
BENCHMARK(SplitterOnCleanFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter({{"ReadHex", kReadHexGoalNs}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.missed() ? 1 : 0;
}
