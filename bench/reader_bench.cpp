// The reader-access library on the emulated reader, through the public C operations.
#include "vqemu/control.h"
#include "vqrf32.h"

#include <benchmark/benchmark.h>

namespace {

int32_t openReader() {
    vqemu::reset();
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareOne);
    return vq_init(VQRF32_USB, 115200);
}

void ReadHex(benchmark::State& state) {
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
    }
    vqemu::reset();
}
BENCHMARK(ReadHex);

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
                if (vq_read_hex(h, static_cast<uint8_t>(4 * sector + k), text) != VQ_OK) state.SkipWithError("read");
        }
    }
    vqemu::reset();
}
BENCHMARK(FullCardPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
