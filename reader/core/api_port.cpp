// Opening and closing a reader: the handles, the RS-485 address and baud
// rate, the reader's version.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"
#include "vqproto/status_texts.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

// Opens a numbered port in plain mode and addresses kBroadcastAddress. The result comes straight
// from Connections::open.
int32_t vq_init(int16_t port, int32_t baud) {
    Connections::forgetOpenFailure(); // an injected failure has no cause to tell
    return run<int32_t>(
        __func__,
        [&] {
            return Args{num(port), num(baud)};
        },
        [&] { return Connections::instance().open(port, baud, false, kBroadcastAddress); });
}

int32_t vq_init_485(int16_t port, int32_t baud) {
    Connections::forgetOpenFailure();
    return run<int32_t>(
        __func__,
        [&] {
            return Args{num(port), num(baud)};
        },
        [&] { return Connections::instance().open(port, baud, true, Connections::instance().busAddress()); });
}

namespace {

// The port number a name stands for: "USB", "COM1"-"COM20" in any case; -1
// for "COM" and a number out of range, nothing for a device string.
std::optional<int16_t> portNamed(std::string_view name) {
    // Only ASCII a-z are folded, so the match does not depend on the locale.
    auto upper = [](std::string_view s) {
        std::string u(s);
        for (char& ch : u)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return u;
    };
    const std::string u = upper(name);
    if (u == "USB") return VQRF32_USB;
    // Anything that is not "COM" followed by at least one more character goes on as a device
    // string.
    if (u.size() < 4 || u.compare(0, 3, "COM") != 0) return std::nullopt;
    int n = 0;
    for (char ch : u.substr(3)) {
        if (ch < '0' || ch > '9') return std::nullopt;
        // Capped at 100 so that a long run of digits cannot overflow; any value over 20 is refused
        // anyway. For example, "COM99999999999" gives 100 and then -1.
        n = std::min(n * 10 + (ch - '0'), 100);
    }
    // A leading zero, as in "COM05", and a number outside 1-20 give -1, which vq_open refuses.
    // "COM1" gives 0 and "COM20" gives 19.
    if (u[3] == '0' || n < 1 || n > 20) return int16_t{-1};
    return static_cast<int16_t>(n - 1);
}

} // namespace

int32_t vq_open(const char* port, int32_t baud, int16_t rs485Address) {
    // Longer than any device path the system takes.
    const Text name = readText(port, 4096);
    Connections::forgetOpenFailure();
    return run<int32_t>(
        __func__,
        [&] {
            return Args{quoted(name), num(baud), num(rs485Address)};
        },
        [&]() -> int32_t {
            if (!name || name->empty())
                return Connections::refuseOpen(
                    VQ_INIT_BAD_ARG, "no port named; USB, COM1-COM20, a path, tcp:, rfc2217: or pcsc:");
            // strnlen stops at 4096, so a size of 4096 means the name reached the limit and may go
            // on past it.
            if (name->size() >= 4096)
                return Connections::refuseOpen(VQ_INIT_BAD_ARG, "the port's name is too long");
            // -1 selects plain mode and 0-255 is an RS-485 address. Any other value is refused
            // with a text that vq_open_failure can return.
            if (rs485Address < -1 || rs485Address > 255)
                return Connections::refuseOpen(VQ_INIT_BAD_ARG, std::string(*name) + ": RS-485 address " +
                                                                    std::to_string(rs485Address) +
                                                                    " is none; 0-255, or -1 for plain mode");
            const bool rs485 = rs485Address >= 0;
            // Plain mode still carries an address: kBroadcastAddress.
            const auto address = static_cast<uint8_t>(rs485 ? rs485Address : kBroadcastAddress);
            auto& connections = Connections::instance();
            const auto number = portNamed(*name);
            // A COM name out of range is refused, not tried as a device path.
            if (number && *number < 0)
                return Connections::refuseOpen(VQ_INIT_BAD_ARG,
                                               std::string(*name) + ": no such port; COM1-COM20 and USB are");
            if (number) return connections.open(*number, baud, rs485, address);
            // Paths and prefixed names go to openDevice with the caller's spelling, not the
            // upper-cased copy.
            return connections.openDevice(std::string(*name), baud, rs485, address);
        });
}

int16_t vq_exit(int32_t h) {
    return run<int16_t>(
        __func__, [&] { return Args{num(h)}; },
        [&]() -> int16_t { return Connections::instance().close(h) ? VQ_OK : VQ_ERR_HANDLE; });
}

int16_t vq_set_addr(uint8_t address) {
    return run<int16_t>(
        __func__, [&] { return Args{num(address)}; },
        [&]() -> int16_t {
            // Only stores the address for a later vq_init_485. No reader is contacted, so the call
            // always gives VQ_OK.
            Connections::instance().setBusAddress(address);
            return VQ_OK;
        });
}

int16_t vq_change_addr(int32_t h, uint8_t address) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(address)};
        },
        [&]() -> int16_t {
            if (!validReaderAddress(address)) return VQ_ERR_ARG; // 255 means every reader
            int16_t st = call(h, Op::ChangeAddress, PayloadWriter().u8(address));
            // The handle follows the new address only once the reader confirms it. On failure it
            // keeps the old one.
            if (st == VQ_OK) Connections::instance().followAddress(h, address);
            return st;
        });
}

int16_t vq_changebaud_485(int32_t h, int32_t baud) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(baud)};
        },
        [&]() -> int16_t {
            // A rate that validBaud refuses gives VQ_ERR_ARG and nothing is sent.
            if (!validBaud(baud)) return VQ_ERR_ARG;
            // The reader keeps its rate until it is powered on again, and the handle with it.
            return call(h, Op::ChangeBaud, PayloadWriter().i32(baud));
        });
}

const char* vq_status_text(int32_t status) {
    const char* meaning = statusMeaning(status);
    // An unknown status gives an empty string rather than null, so the result can be printed
    // directly.
    return meaning ? meaning : "";
}

int16_t vq_open_failure(char* text, int32_t size) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{kOut, num(size)};
        },
        [&]() -> int16_t {
            if (!text || size < 1) return VQ_ERR_ARG;
            const std::string& why = Connections::openFailure();
            // size - 1 leaves room for the terminator, so a size of 1 gives an empty string.
            size_t n = std::min(why.size(), static_cast<size_t>(size - 1));
            // Never half a UTF-8 character: a device name may hold any.
            while (n > 0 && n < why.size() && (static_cast<unsigned char>(why[n]) & 0xC0) == 0x80)
                --n;
            std::memcpy(text, why.data(), n);
            text[n] = '\0';
            return VQ_OK;
        });
}

int16_t vq_getver(int32_t h, char* version) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), kOut};
        },
        [&]() -> int16_t {
            if (!version) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = call(h, Op::GetVersion, {}, &answer);
            if (st != VQ_OK) return st;
            // The version text is cut to VQ_VERSION_SIZE - 1 bytes and always terminated; a
            // shorter answer gives a shorter string.
            size_t n = std::min(answer.size(), size_t{VQ_VERSION_SIZE - 1});
            std::memcpy(version, answer.data(), n);
            version[n] = '\0';
            return VQ_OK;
        });
}

} // extern "C"
