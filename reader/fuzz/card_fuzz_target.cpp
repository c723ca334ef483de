// Sequences of frames against an emulated reader whose card is selected and
// authenticated, so that the card's own logic is fuzzed: access conditions,
// value blocks, trailer writes with any access bits, losing and regaining
// authentication, and an Ultralight's lock and one-time bits; and the smart
// cards: APDUs to the seat cards, the Pro and DES cards and a Type B card,
// activation, halt and chaining. The input is
//   card kind, key and sector to start with, then steps of
//   which operation, then as many payload bytes as the operation takes.
#include "../emulator/card.h"
#include "../emulator/emulated_reader.h"
#include "../emulator/type_b_card.h"
#include "vqproto/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using vq::Op;

// The operations a sequence draws from; the emulated reader handles the rest
// before any card is involved.
constexpr Op kSteps[] = {
    Op::Read, Op::Write, Op::ReadValue, Op::InitValue, Op::Increment, Op::Decrement, Op::AuthStored,
    Op::AuthKey, Op::LoadKey, Op::Card, Op::Request, Op::Anticoll, Op::Select, Op::Halt, Op::RfReset,
    // Smart cards.
    Op::SetCpu, Op::SetCpuParameters, Op::CpuReset, Op::CpuApdu, Op::CpuPowerDown, Op::ProReset,
    Op::ProCommand, Op::ProCommandLink, Op::ProHalt, Op::ConfigCard, Op::RequestB, Op::Attrib};

constexpr vqemu::CardKind kKinds[] = {vqemu::CardKind::MifareOne, vqemu::CardKind::MifareS70,
                                      vqemu::CardKind::Fm11rf32,  vqemu::CardKind::Ultralight,
                                      vqemu::CardKind::MifarePro, vqemu::CardKind::MifareDes};

// One exchange; the reader's answer must always decode and be sized as the table says.
int16_t send(vqemu::EmulatedReader& reader, Op op, std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame;
    if (!vq::encode(vq::Request{vq::kBroadcastAddress, op, {payload.begin(), payload.end()}}, frame))
        __builtin_trap();
    auto response = vq::decodeResponse(reader.receive(frame, 115200));
    if (!response || response->op != op) __builtin_trap();
    const vq::Operation* row = vq::findOperation(op);
    if (response->status == 0 && !row->response.fits(response->payload.size())) __builtin_trap();
    return response->status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    vqemu::EmulatedReader reader;
    reader.field.clear();
    reader.field.place(vqemu::makeCard(kKinds[data[0] % std::size(kKinds)], 0));
    reader.field.place(vqemu::makeTypeBCard({0, 0, 0, 0})); // answers only in Type B mode

    // Select the card and authenticate with the reader's stored key: key B when the top bit says so.
    const uint8_t card[] = {0};
    const uint8_t auth[] = {static_cast<uint8_t>(data[1] & 0x80 ? 4 : 0),
                            static_cast<uint8_t>(data[1] & 0x3F)};
    send(reader, Op::Card, card);
    send(reader, Op::AuthStored, auth);

    std::span<const uint8_t> rest(data + 2, size - 2);
    while (!rest.empty()) {
        const Op op = kSteps[rest[0] % std::size(kSteps)];
        rest = rest.subspan(1);
        const size_t length = std::min<size_t>(vq::findOperation(op)->request.max, rest.size());
        send(reader, op, rest.first(length));
        rest = rest.subspan(length);
    }
    return 0;
}
