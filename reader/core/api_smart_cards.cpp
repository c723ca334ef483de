// CPU cards and SAMs: ISO/IEC 14443-4 cards (Type A and Type B), and the
// contact seat and SAM slots.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"

#include <algorithm>
#include <vector>

using namespace vq;
using namespace vq::api;

namespace {

// A command of `length` bytes is read as its 2 * length digits: no
// terminator needed, nothing after them read; fewer digits, or a character
// that is not one, give 5.
Text commandText(const char* s, uint8_t length) {
    // The limit is exactly two digits per byte. A length of 3 reads at most 6 characters, and a
    // length of 0 reads none.
    return readText(s, 2 * size_t{length});
}

// An answer as its length and digits. The operation table bounds it to 255
// bytes: 511 characters with the terminator (VQ_ANSWER_HEX_SIZE).
int16_t answerAsHex(int16_t st, const std::vector<uint8_t>& reply, uint8_t* length, char* text) {
    // On failure the status is passed through, and the caller's length and text are left
    // untouched.
    if (st != VQ_OK) return st;
    *length = static_cast<uint8_t>(reply.size());
    // The length byte and the digits describe the same reply: 90 00 sets the length to 2 and the
    // text to "9000".
    putHex(reply, text);
    return VQ_OK;
}

// A command to an ISO/IEC 14443-4 card; `frameSize` only for the linked form.
int16_t proCommand(int32_t h, uint8_t length, const Text& text, uint8_t* answerLength, char* answer,
                   uint8_t timeout, bool linked, uint8_t frameSize) {
    // Every argument is checked before the exchange, so VQ_ERR_ARG always means nothing was sent.
    if (!answerLength || !answer || !validFrameWaiting(timeout)) return VQ_ERR_ARG;
    // frameSize is checked only for the linked form; the plain form passes 0, and that value is
    // neither checked nor sent.
    if (linked && !validFrameSize(frameSize)) return VQ_ERR_ARG;
    auto command = exactHex(text, length);
    if (!command) return VQ_ERR_ARG;
    // The payload is the timeout byte, then the frame size in the linked form only, then the
    // command bytes.
    PayloadWriter p;
    p.u8(timeout);
    if (linked) p.u8(frameSize);
    std::vector<uint8_t> reply;
    int16_t st = call(h, linked ? Op::ProCommandLink : Op::ProCommand, p.raw(*command), &reply);
    return answerAsHex(st, reply, answerLength, answer);
}

} // namespace

extern "C" {

int16_t vq_pro_resethex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), kOut, kOut};
        },
        [&]() -> int16_t {
            if (!length || !answer) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            // The reset takes no payload. Its answer goes through answerAsHex, so length and
            // answer are set only on VQ_OK.
            return answerAsHex(call(h, Op::ProReset, {}, &reply), reply, length, answer);
        });
}

int16_t vq_pro_commandhex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength, char* answer,
                          uint8_t timeout) {
    // Read before run so that the argument list and the exchange use the same bounded text.
    const Text text = commandText(command, length);
    return run<int16_t>(
        __func__, [&] { return Args{num(h), num(length), quoted(text), kOut, kOut, num(timeout)}; },
        [&] { return proCommand(h, length, text, answerLength, answer, timeout, false, 0); });
}

int16_t vq_pro_commandlink_hex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength,
                               char* answer, uint8_t timeout, uint8_t frameSize) {
    const Text text = commandText(command, length);
    return run<int16_t>(
        __func__,
        [&] { return Args{num(h), num(length), quoted(text), kOut, kOut, num(timeout), num(frameSize)}; },
        [&] { return proCommand(h, length, text, answerLength, answer, timeout, true, frameSize); });
}

int16_t vq_pro_halt(int32_t h) {
    return run<int16_t>(
        __func__, [&] { return Args{num(h)}; }, [&] { return call(h, Op::ProHalt); });
}

int16_t vq_request_b(int32_t h, uint8_t afi, uint8_t slots, uint8_t mode, uint8_t* answer) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(afi), num(slots), num(mode), kOut};
        },
        [&]() -> int16_t {
            // slots and mode are range-checked, while afi goes out as given.
            if (!answer || !validTypeBSlots(slots) || !validRequestMode(mode)) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            // The answer must be exactly 13 bytes, or callFor gives VQ_ERR_LINK.
            int16_t st = callFor(h, Op::RequestB, PayloadWriter().u8(afi).u8(slots).u8(mode), reply, 13);
            // The 13 bytes of the answer; the rest of the caller's buffer is not touched.
            if (st == VQ_OK) std::copy(reply.begin(), reply.end(), answer);
            return st;
        });
}

int16_t vq_attrib(int32_t h, const uint8_t* pupi4, uint8_t cid) {
    return run<int16_t>(
        __func__,
        [&] {
            // The PUPI is shown as 8 hex digits, or as "null".
            return Args{num(h), bytes(pupi4, 4), num(cid)};
        },
        [&]() -> int16_t {
            if (!pupi4 || !validCid(cid)) return VQ_ERR_ARG;
            // The payload is the 4 PUPI bytes followed by the CID.
            return call(h, Op::Attrib, PayloadWriter().raw({pupi4, 4}).u8(cid));
        });
}

int16_t vq_setcpu(int32_t h, uint8_t slot) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(slot)};
        },
        [&]() -> int16_t {
            // A seat that validCpuSeat refuses gives VQ_ERR_ARG before anything is sent.
            if (!validCpuSeat(slot)) return VQ_ERR_ARG;
            return call(h, Op::SetCpu, PayloadWriter().u8(slot));
        });
}

int16_t vq_setcpupara(int32_t h, uint8_t slot, uint8_t protocol, uint8_t etu) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(slot), num(protocol), num(etu)};
        },
        [&]() -> int16_t {
            if (!validCpuSeat(slot)) return VQ_ERR_ARG;
            // Only the seat is checked; protocol and etu go out as given.
            return call(h, Op::SetCpuParameters, PayloadWriter().u8(slot).u8(protocol).u8(etu));
        });
}

int16_t vq_cpureset_hex(int32_t h, uint8_t* length, char* answer) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), kOut, kOut};
        },
        [&]() -> int16_t {
            if (!length || !answer) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            // Handled like the contactless reset: the reply is set only on VQ_OK.
            return answerAsHex(call(h, Op::CpuReset, {}, &reply), reply, length, answer);
        });
}

int16_t vq_cpuapdu_hex(int32_t h, uint8_t length, const char* apdu, uint8_t* answerLength, char* answer) {
    const Text text = commandText(apdu, length);
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(length), quoted(text), kOut, kOut};
        },
        [&]() -> int16_t {
            // Unlike in proCommand, the hex is parsed before the pointer checks. Either failure
            // gives VQ_ERR_ARG.
            auto command = exactHex(text, length);
            if (!answerLength || !answer || !command) return VQ_ERR_ARG;
            std::vector<uint8_t> reply;
            // The APDU goes out as raw bytes, with no timeout or frame byte before it.
            return answerAsHex(call(h, Op::CpuApdu, PayloadWriter().raw(*command), &reply), reply,
                               answerLength, answer);
        });
}

int16_t vq_cpudown(int32_t h) {
    return run<int16_t>(
        __func__, [&] { return Args{num(h)}; }, [&] { return call(h, Op::CpuPowerDown); });
}

} // extern "C"
