// 1,000 block reads through libvqrf32 on a PC/SC reader (vpcd's virtual
// reader, vqrf32-emu as the card) beside the same READ BINARY commands sent
// straight through PC/SC in the same run. Goal: the library at most 1.2 x
// the plain commands. Runs pcscd in namespaces of its own (as root).
#include "pcsc_sandbox.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <winscard.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kReads = 1000;
constexpr int kRepetitions = 9;
constexpr double kGoal = 1.2;
constexpr uint8_t kBlock = 4;

using Seconds = std::chrono::duration<double>;

// The same reads the library makes, with nothing around them.
std::optional<Seconds> plainPcsc() {
    SCARDCONTEXT context{};
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return std::nullopt;
    SCARDHANDLE card{};
    DWORD protocol = 0;
    std::optional<Seconds> result;
    if (SCardConnect(context, vqemu::kReader.c_str(), SCARD_SHARE_SHARED,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol) == SCARD_S_SUCCESS) {
        const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        std::array<uint8_t, 258> answer;
        auto send = [&](std::vector<uint8_t> apdu, size_t expect) {
            DWORD length = answer.size();
            return SCardTransmit(card, pci, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr,
                                 answer.data(), &length) == SCARD_S_SUCCESS &&
                   length == expect && answer[length - 2] == 0x90;
        };
        std::vector<uint8_t> loadKey{0xFF, 0x82, 0x00, 0x00, 0x06};
        loadKey.insert(loadKey.end(), vqemu::kDefaultKey.begin(), vqemu::kDefaultKey.end());
        bool ok = send(loadKey, 2) && send({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, kBlock, 0x60, 0x00}, 2);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; ok && i < kReads; ++i)
            ok = send({0xFF, 0xB0, 0x00, kBlock, 0x10}, 18);
        if (ok) result = std::chrono::steady_clock::now() - start;
        SCardDisconnect(card, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context);
    return result;
}

std::optional<Seconds> throughLibrary() {
    const int32_t h = vq_init(VQRF32_USB, 115200);
    if (h <= 0) return std::nullopt;
    std::optional<Seconds> result;
    uint32_t serial = 0;
    char text[VQ_BLOCK_HEX_SIZE];
    bool ok = vq_card(h, 1, &serial) == VQ_OK && vq_authentication(h, 0, kBlock / 4) == VQ_OK;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; ok && i < kReads; ++i)
        ok = vq_read_hex(h, kBlock, text) == VQ_OK;
    if (ok) result = std::chrono::steady_clock::now() - start;
    vq_exit(h);
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    if (auto missing = vqemu::missingTools()) {
        std::printf("pcsc_bench: skipped, %s\n", missing->c_str());
        return 0;
    }
    if (auto error = vqemu::enterSandbox(); !error.empty()) {
        std::fprintf(stderr, "pcsc_bench: %s\n", error.c_str());
        return 1;
    }
    vqemu::PcscService service;
    if (!service.started()) {
        std::fprintf(stderr, "pcsc_bench: pcscd did not start:\n%s\n", service.log().c_str());
        return 1;
    }
    vqemu::VirtualCard card("m1");
    if (!card.inserted()) {
        std::fprintf(stderr, "pcsc_bench: the virtual card did not reach the reader\n");
        return 1;
    }
    setenv("VQRF32_USB", ("pcsc:" + vqemu::kReader).c_str(), 1);

    // Taken in turns, so that both see the same machine; the ratio is the
    // median of each pair's, so that a busy moment weighs on one pair only.
    std::vector<double> plain, library, ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        auto p = plainPcsc();
        auto l = throughLibrary();
        if (!p || !l) {
            std::fprintf(stderr, "pcsc_bench: the reads failed\n");
            return 1;
        }
        plain.push_back(p->count() * 1e3);
        library.push_back(l->count() * 1e3);
        ratios.push_back(library.back() / plain.back());
    }
    const double p = median(plain), l = median(library), ratio = median(ratios);
    std::printf("%-34s %10s %12s\n", "1000 block reads, PC/SC", "median ms", "per read us");
    std::printf("%-34s %10.1f %12.1f\n", "READ BINARY through SCardTransmit", p, p);
    std::printf("%-34s %10.1f %12.1f\n", "vq_read_hex through libvqrf32", l, l);
    std::printf("ratio %.2f, the median of %d pairs (goal: at most %.1f)\n", ratio, kRepetitions, kGoal);
    return ratio <= kGoal ? 0 : 1;
}
