// The RF field and card requests: request, anticollision, selection, halt.
#include "vqrf32.h"

#include "api_support.h"
#include "vqproto/argument_checks.h"

#include <vector>

using namespace vq;
using namespace vq::api;

extern "C" {

// Any mode that fails validRfMode returns VQ_ERR_ARG without contacting the reader, and only a
// valid mode is sent as a one-byte payload; each entry point here passes run the function name, a
// lambda that lists its arguments as Args, and a lambda that does the work.
int16_t vq_config_card(int32_t h, uint8_t mode) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode)};
        },
        [&]() -> int16_t {
            if (!validRfMode(mode)) return VQ_ERR_ARG;
            return call(h, Op::ConfigCard, PayloadWriter().u8(mode));
        });
}

// msec goes to the reader as a 16-bit field with no range check, so 0 is passed through as it is.
int16_t vq_reset(int32_t h, uint16_t msec) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(msec)};
        },
        [&] { return call(h, Op::RfReset, PayloadWriter().u16(msec)); });
}

// vq_request and vq_request_shc1102 share this helper and differ only in the op code sent.
static int16_t requestCard(int32_t h, Op op, uint8_t mode, uint16_t* tagType) {
    // A null tagType or an invalid request mode is rejected before any reader traffic, so *tagType
    // is left untouched.
    if (!tagType || !validRequestMode(mode)) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, op, PayloadWriter().u8(mode), answer, 2);
    // The two answer bytes are read low byte first: an answer of {0x04, 0x00} gives 0x0004.
    // Indexing both bytes relies on callFor returning VQ_OK only when the two requested bytes are
    // present.
    if (st == VQ_OK) *tagType = static_cast<uint16_t>(answer[0] | answer[1] << 8);
    return st;
}

int16_t vq_request(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode), kOut};
        },
        [&] { return requestCard(h, Op::Request, mode, tagType); });
}

int16_t vq_request_shc1102(int32_t h, uint8_t mode, uint16_t* tagType) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode), kOut};
        },
        [&] { return requestCard(h, Op::RequestShc1102, mode, tagType); });
}

// The level byte is the only thing that separates the two anticollision entry points: vq_anticoll
// sends 1 and vq_anticoll2 sends 2.
static int16_t anticollLevel(int32_t h, uint8_t level, uint8_t bcnt, uint32_t* serial) {
    // Only a bcnt of 0 is accepted, and it is never sent; any other value returns VQ_ERR_ARG.
    if (!serial || bcnt != 0) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, Op::Anticoll, PayloadWriter().u8(level), answer, 4);
    if (st == VQ_OK) *serial = u32At(answer);
    return st;
}

int16_t vq_anticoll(int32_t h, uint8_t bcnt, uint32_t* serial) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(bcnt), kOut};
        },
        [&] { return anticollLevel(h, 1, bcnt, serial); });
}

int16_t vq_anticoll2(int32_t h, uint8_t bcnt, uint32_t* serial) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(bcnt), kOut};
        },
        [&] { return anticollLevel(h, 2, bcnt, serial); });
}

// The payload is the level byte followed by the 32-bit serial, and the reader's one-byte answer is
// stored in *size.
static int16_t selectLevel(int32_t h, uint8_t level, uint32_t serial, uint8_t* size) {
    if (!size) return VQ_ERR_ARG;
    std::vector<uint8_t> answer;
    int16_t st = callFor(h, Op::Select, PayloadWriter().u8(level).u32(serial), answer, 1);
    if (st == VQ_OK) *size = answer[0];
    return st;
}

int16_t vq_select(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(serial), kOut};
        },
        [&] { return selectLevel(h, 1, serial, size); });
}

int16_t vq_select2(int32_t h, uint32_t serial, uint8_t* size) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(serial), kOut};
        },
        [&] { return selectLevel(h, 2, serial, size); });
}

// A single Op::Card exchange takes the request mode and returns a four-byte serial, with the same
// mode check that requestCard uses.
int16_t vq_card(int32_t h, uint8_t mode, uint32_t* serial) {
    return run<int16_t>(
        __func__,
        [&] {
            return Args{num(h), num(mode), kOut};
        },
        [&]() -> int16_t {
            if (!serial || !validRequestMode(mode)) return VQ_ERR_ARG;
            std::vector<uint8_t> answer;
            int16_t st = callFor(h, Op::Card, PayloadWriter().u8(mode), answer, 4);
            if (st == VQ_OK) *serial = u32At(answer);
            return st;
        });
}

// Halt sends no payload and returns only the reader's status.
int16_t vq_halt(int32_t h) {
    return run<int16_t>(
        __func__, [&] { return Args{num(h)}; }, [&] { return call(h, Op::Halt); });
}

} // extern "C"
