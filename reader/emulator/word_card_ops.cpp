// The emulated reader's side of the SHC1102 and FM11RF005 operations: each
// reaches the card that answered the last request (or the selected one) and
// only a card of its own family.
#include "emulated_reader.h"
#include "vqproto/argument_checks.h"
#include "word_card.h"

namespace vqemu {

using vq::Op;

int16_t EmulatedReader::handleWordCardOp(Op op, vq::PayloadReader& in, vq::PayloadWriter& out) {
    const bool shc1102 = op == Op::AuthShc1102 || op == Op::ReadShc1102 || op == Op::WriteShc1102;
    const bool reads = op == Op::ReadShc1102 || op == Op::ReadFm11rf005;
    const bool writes = op == Op::WriteShc1102 || op == Op::WriteFm11rf005;
    uint8_t block = 0;
    Word data{};
    if (reads || writes) {
        block = in.u8();
        if (!vq::validWordBlock(block)) return VQ_ERR_ARG;
    }
    if (writes || op == Op::AuthShc1102) {
        auto bytes = in.raw(data.size());
        std::copy(bytes.begin(), bytes.end(), data.begin());
    }

    Status why = VQ_OK;
    Card* card = field.addressed(why);
    if (!card) return why;
    auto* word = dynamic_cast<WordCard*>(card);
    if (!word || card->kind() != (shc1102 ? CardKind::Shc1102 : CardKind::Fm11rf005))
        return VQ_ERR_NOT_SUPPORTED;

    Status st = VQ_OK;
    switch (op) {
    case Op::AuthShc1102:
        st = static_cast<Shc1102Card*>(word)->verify(data);
        break;
    case Op::SerialFm11rf005:
        out.u32(card->serial(1));
        break;
    case Op::ReadShc1102:
    case Op::ReadFm11rf005:
        st = word->readWord(block, data);
        if (st == VQ_OK) out.raw(data);
        break;
    default:
        st = word->writeWord(block, data);
        break;
    }
    // A card that refuses falls back to idle and has to be requested again.
    if (st != VQ_OK) field.deselect();
    return st;
}

} // namespace vqemu
