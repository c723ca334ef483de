// Opening and closing a reader: the handles, the RS-485 address and baud
// rate, the reader's version.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"
#include "vqproto/status_texts.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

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

int16_t vq_exit(int32_t h) {
    return run<int16_t>(
        __func__, [&] { return Args{num(h)}; },
        [&]() -> int16_t { return Connections::instance().close(h) ? VQ_OK : VQ_ERR_HANDLE; });
}

int16_t vq_set_addr(uint8_t address) {
    return run<int16_t>(
        __func__, [&] { return Args{num(address)}; },
        [&]() -> int16_t {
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
            if (!validBaud(baud)) return VQ_ERR_ARG;
            // The reader keeps its rate until it is powered on again, and the handle with it.
            return call(h, Op::ChangeBaud, PayloadWriter().i32(baud));
        });
}

const char* vq_status_text(int32_t status) {
    const char* meaning = statusMeaning(status);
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
            size_t n = std::min(answer.size(), size_t{VQ_VERSION_SIZE - 1});
            std::memcpy(version, answer.data(), n);
            version[n] = '\0';
            return VQ_OK;
        });
}

} // extern "C"
