#include "cpu_seats.h"

#include "pro_card.h"
#include "vqproto/argument_checks.h"
#include "vqrf32.h"

#include <string>

namespace vqemu {

namespace {

std::string labelOf(uint8_t seat) {
    return seat == vq::kFirstCpuSeat ? "TAPLAB CPU CARD"
                                     : "TAPLAB SAM " + std::to_string(seat - vq::kFirstCpuSeat);
}

} // namespace

std::vector<uint8_t> usualAnswerToReset(uint8_t seat) {
    // TS 3B (direct convention), T0 66: TB1 and TC1, six historical bytes;
    // T=0 only, so no check byte.
    if (seat == vq::kFirstCpuSeat) return {0x3B, 0x66, 0x00, 0x00, 'T', 'A', 'P', 'L', 'A', 'B'};
    // T0 D6: TA1, TC1, TD1 and six historical bytes; TA1 18 (Fi 372, Di 12);
    // TC1 00; TD1 81: TD2 follows, T=1; TD2 31: TA3, TB3, T=1; TA3 FE (IFSC
    // 254); TB3 45 (BWI 4, CWI 5); "SAMn26"; then TCK, which makes the
    // exclusive-or of T0 to TCK zero.
    std::vector<uint8_t> atr = {0x3B, 0xD6, 0x18, 0x00,
                                0x81, 0x31, 0xFE, 0x45,
                                'S',  'A',  'M',  static_cast<uint8_t>('0' + seat - vq::kFirstCpuSeat),
                                '2',  '6'};
    uint8_t check = 0;
    for (size_t i = 1; i < atr.size(); ++i)
        check ^= atr[i];
    atr.push_back(check);
    return atr;
}

void CpuSeats::factoryReset() {
    for (uint8_t code = vq::kFirstCpuSeat; code <= vq::kLastCpuSeat; ++code) {
        Seat& s = seat(code);
        s.protocol = 0;
        s.time = 92;
        setCard(code, usualAnswerToReset(code));
    }
    chosen_ = vq::kFirstCpuSeat;
}

void CpuSeats::powerOff() {
    for (Seat& s : seats_)
        if (s.card) s.card->powered = false;
}

bool CpuSeats::setCard(uint8_t code, std::vector<uint8_t> answerToReset) {
    if (!vq::validCpuSeat(code) || answerToReset.size() > 255) return false;
    Seat& s = seat(code);
    if (answerToReset.empty()) {
        s.card.reset();
        return true;
    }
    const uint32_t seed = seedOf(answerToReset) ^ code;
    s.card.reset(new SeatCard{std::move(answerToReset), Iso7816Card(labelOf(code), seed)});
    return true;
}

Status CpuSeats::choose(uint8_t code) {
    if (!vq::validCpuSeat(code)) return VQ_ERR_ARG;
    chosen_ = code;
    return VQ_OK;
}

Status CpuSeats::setParameters(uint8_t code, uint8_t protocol, uint8_t time) {
    if (!vq::validCpuSeat(code)) return VQ_ERR_ARG;
    seat(code).protocol = protocol;
    seat(code).time = time;
    return VQ_OK;
}

Status CpuSeats::reset(std::vector<uint8_t>& answerToReset) {
    SeatCard* card = seat(chosen_).card.get();
    if (!card) return VQ_NO_CARD;
    card->powered = true;
    card->application.reset();
    answerToReset = card->answerToReset;
    return VQ_OK;
}

Status CpuSeats::apdu(std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
    SeatCard* card = seat(chosen_).card.get();
    if (!card) return VQ_NO_CARD;
    if (!card->powered) return VQ_ERR_NOT_SELECTED;
    answer = card->application.process(command);
    return VQ_OK;
}

Status CpuSeats::powerDown() {
    SeatCard* card = seat(chosen_).card.get();
    if (!card) return VQ_NO_CARD;
    card->powered = false;
    return VQ_OK;
}

std::array<CpuSeatState, 4> CpuSeats::state() const {
    std::array<CpuSeatState, 4> out{};
    for (size_t i = 0; i < seats_.size(); ++i)
        out[i] = {seats_[i].card != nullptr, seats_[i].card && seats_[i].card->powered, seats_[i].protocol,
                  seats_[i].time};
    return out;
}

} // namespace vqemu
