// Reads through the shared library as a C program makes them, for the Python
// benchmark to set beside its own (python_bench.py runs this):
//   c_reads call       one block read on the emulated reader: nanoseconds a
//                      call, the best of fifteen runs of 50000
//   c_reads s70 PORT   a whole S70 on the reader at PORT, as taplab-dump read
//                      takes it (for each sector the card found and
//                      authenticated with key A, key B and key A again, then
//                      every block): milliseconds from the open to the close
#include "vqrf32.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kKey[] = "5E2D9C417A0B";

int readCalls() {
    const int32_t h = vq_open("USB", 115200, -1);
    uint32_t serial = 0;
    if (h <= 0 || vq_card(h, 1, &serial) != VQ_OK || vq_authentication_passaddr_hex(h, 0, 4, kKey) != VQ_OK) {
        std::fprintf(stderr, "c_reads: the emulated reader did not answer\n");
        return 1;
    }
    constexpr int kCalls = 50000;
    std::array<double, 15> runs{};
    uint8_t data[VQ_BLOCK_SIZE];
    for (double& run : runs) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            if (vq_read(h, 4, data) != VQ_OK) return 1;
        run = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
              kCalls;
    }
    std::printf("%.1f\n", *std::min_element(runs.begin(), runs.end()));
    vq_exit(h);
    return 0;
}

int readS70(const char* port) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t h = vq_open(port, 115200, -1);
    if (h <= 0) return 1;
    uint16_t tag = 0;
    uint32_t serial = 0;
    uint8_t size = 0;
    if (vq_request(h, 1, &tag) != VQ_OK || vq_anticoll(h, 0, &serial) != VQ_OK ||
        vq_select(h, serial, &size) != VQ_OK)
        return 1;
    static uint8_t image[4096];
    for (int sector = 0; sector < 40; ++sector) {
        const int first = sector < 32 ? sector * 4 : 128 + (sector - 32) * 16;
        const int count = sector < 32 ? 4 : 16;
        for (uint8_t mode : {0, 4, 0}) {
            uint32_t again = 0;
            if (vq_card(h, 1, &again) != VQ_OK ||
                vq_authentication_passaddr_hex(h, mode, static_cast<uint8_t>(first), kKey) != VQ_OK)
                return 1;
        }
        for (int b = first; b < first + count; ++b)
            if (vq_read(h, static_cast<uint8_t>(b), image + b * 16) != VQ_OK) return 1;
    }
    vq_exit(h);
    std::printf("%.1f\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "call") == 0) return readCalls();
    if (argc == 3 && std::strcmp(argv[1], "s70") == 0) return readS70(argv[2]);
    std::fprintf(stderr, "usage: c_reads call | c_reads s70 PORT\n");
    return 2;
}
