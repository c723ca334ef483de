// The emulated reader's operations on smart cards: the contact seat and SAM
// slots, the ISO/IEC 14443-4 cards of Type A and B, and Type B selection.
#include "emulated_reader.h"
#include "iso14443_4.h"
#include "vqproto/argument_checks.h"
#include "vqrf32.h"

namespace vqemu {

using vq::Op;

namespace {

constexpr uint8_t kTypeA = 0x41;
constexpr uint8_t kTypeB = 0x42;

} // namespace

ProtocolCard* EmulatedReader::activeProtocolCard(Status& why) {
    // With the field off or in ISO 15693 mode no CPU card can answer.
    if (!rfOn_ || (rfMode_ != kTypeA && rfMode_ != kTypeB)) {
        why = VQ_NO_CARD;
        return nullptr;
    }
    Card* card = field.active(why);
    if (!card) return nullptr;
    ProtocolCard* protocol = card->protocol();
    if (!protocol || !protocol->active()) {
        why = VQ_ERR_NOT_SELECTED; // selected, but not activated with RATS or ATTRIB
        return nullptr;
    }
    return protocol;
}

int16_t EmulatedReader::handleSmartCardOp(Op op, vq::PayloadReader& in, vq::PayloadWriter& out) {
    switch (op) {
    case Op::SetCpu:
        return seats_.choose(in.u8());
    case Op::SetCpuParameters: {
        const uint8_t seat = in.u8(), protocol = in.u8(), time = in.u8();
        return seats_.setParameters(seat, protocol, time);
    }
    case Op::CpuReset: {
        std::vector<uint8_t> answerToReset;
        Status st = seats_.reset(answerToReset);
        if (st == VQ_OK) out.raw(answerToReset);
        return st;
    }
    case Op::CpuApdu: {
        std::vector<uint8_t> answer;
        Status st = seats_.apdu(in.rest(), answer);
        if (st == VQ_OK) out.raw(answer);
        return st;
    }
    case Op::CpuPowerDown:
        return seats_.powerDown();

    case Op::ProReset: {
        // RATS (FSDI 5, CID 0) to the Type A card selected by request and select.
        if (!rfOn_ || rfMode_ != kTypeA) return VQ_NO_CARD;
        Status why = VQ_OK;
        Card* card = field.active(why);
        if (!card) return why;
        ProtocolCard* protocol = card->protocol();
        if (!protocol) return VQ_ERR_NOT_SUPPORTED; // a memory card: no ISO/IEC 14443-4
        protocol->activate();
        out.raw(protocol->answerToSelect());
        return VQ_OK;
    }
    case Op::ProCommand:
    case Op::ProCommandLink: {
        const uint8_t timeout = in.u8();
        const bool linked = op == Op::ProCommandLink;
        const size_t frameSize = linked ? in.u8() : kReaderFrameSize;
        if (!vq::validFrameWaiting(timeout) ||
            (linked && !vq::validFrameSize(static_cast<uint8_t>(frameSize))))
            return VQ_ERR_ARG;
        Status why = VQ_OK;
        ProtocolCard* card = activeProtocolCard(why);
        if (!card) return why;
        // The plain command goes in one frame of the card's size; the linked
        // one is chained both ways in frames of the size asked for.
        std::vector<uint8_t> answer;
        Status st = card->exchange(in.rest(), linked ? frameSize : card->frameSize(), frameSize, linked,
                                   answer, lastBlockExchange_);
        if (st == VQ_OK) out.raw(answer);
        return st;
    }
    case Op::ProHalt: {
        Status why = VQ_OK;
        if (!activeProtocolCard(why)) return why;
        return field.halt(); // DESELECT: the card halts and ends its session
    }

    case Op::RequestB: {
        const uint8_t afi = in.u8(), slots = in.u8(), mode = in.u8();
        if (!vq::validTypeBSlots(slots) || !vq::validRequestMode(mode)) return VQ_ERR_ARG;
        if (!rfOn_ || rfMode_ != kTypeB) return VQ_NO_CARD;
        std::vector<uint8_t> answer;
        Status st = field.requestB(afi, mode, answer);
        if (st == VQ_OK) out.raw(answer);
        return st;
    }
    case Op::Attrib: {
        const auto pupi = in.raw(4);
        const uint8_t cid = in.u8();
        if (!vq::validCid(cid)) return VQ_ERR_ARG;
        if (!rfOn_ || rfMode_ != kTypeB) return VQ_NO_CARD;
        return field.attrib(pupi, cid);
    }
    default:
        return VQ_ERR_NOT_SUPPORTED;
    }
}

} // namespace vqemu
