#include "pcsc_reader.h"

#include "common/card_family.h"
#include "common/sector_layout.h"
#include "vqproto/argument_checks.h"
#include "vqrf32.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vq {

namespace {

using common::CardType;
using common::SectorLayout;

constexpr int kSw = 2; // status word bytes at the end of every answer
constexpr int kOk = 0x9000;

// Storage cards announce themselves in the historical bytes of their answer
// to reset: 80 4F 0C, then RID A0 00 00 03 06, the standard, the card name.
constexpr uint8_t kStorageRid[] = {0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};

constexpr uint8_t kKeyA = 0x60, kKeyB = 0x61;
constexpr uint8_t kVolatileKeySlot = 0x00;

enum ValueOp : uint8_t { Store = 0x00, Add = 0x01, Subtract = 0x02 };

std::vector<uint8_t> bigEndian(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

SectorLayout layoutOf(const PcscCard& card) {
    switch (card.kind) {
    case PcscCard::Kind::Classic1K:
        return SectorLayout::of(CardType::MifareOne);
    case PcscCard::Kind::Classic4K:
        return SectorLayout::of(CardType::MifareS70);
    default:
        return SectorLayout::of(CardType::MifareLight); // no sectors
    }
}

bool isClassic(const PcscCard& card) {
    return card.kind == PcscCard::Kind::Classic1K || card.kind == PcscCard::Kind::Classic4K;
}

constexpr int kUltralightPages = 16;

} // namespace

PcscCard::Kind cardKindOfAtr(std::span<const uint8_t> atr) {
    auto at = std::search(atr.begin(), atr.end(), std::begin(kStorageRid), std::end(kStorageRid));
    if (at != atr.end()) {
        const auto rest = static_cast<size_t>(atr.end() - at) - std::size(kStorageRid);
        if (rest < 3) return PcscCard::Kind::Unknown;
        const auto name =
            static_cast<uint16_t>(at[std::size(kStorageRid) + 1] << 8 | at[std::size(kStorageRid) + 2]);
        switch (name) {
        case 0x0001:
            return PcscCard::Kind::Classic1K;
        case 0x0002:
            return PcscCard::Kind::Classic4K;
        case 0x0003:
            return PcscCard::Kind::Ultralight;
        default:
            return PcscCard::Kind::Unknown;
        }
    }
    // 3B 8n 80 01 and the historical bytes of the card's ATS.
    if (atr.size() >= 4 && atr[0] == 0x3B && (atr[1] & 0xF0) == 0x80 && atr[2] == 0x80 && atr[3] == 0x01)
        return PcscCard::Kind::Iso14443_4;
    return PcscCard::Kind::Unknown;
}

std::shared_ptr<KeyMemory> keyMemoryOf(const std::string& readerName) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<KeyMemory>> memories;
    std::lock_guard lock(mutex);
    auto& memory = memories[readerName];
    if (!memory) memory = std::make_shared<KeyMemory>();
    return memory;
}

PcscReader::PcscReader(std::unique_ptr<CardChannel> channel, SeatSource seats)
    : channel_(std::move(channel)), seats_(std::move(seats)), keys_(keyMemoryOf(channel_->readerName())) {}

void PcscReader::forget() {
    dropSelection();
    needsReset_ = true;
    channel_->disconnect(false);
    for (auto& seat : seatCards_) {
        if (seat.channel) seat.channel->disconnect(false);
        seat.powered = false;
    }
}

void PcscReader::dropSelection() {
    requested_ = false;
    selected_ = false;
    level_ = 1;
    authSector_ = -1;
    activated_ = false;
}

int16_t PcscReader::refused(int16_t status) {
    dropSelection();
    needsReset_ = true;
    return status;
}

int16_t PcscReader::statusOf(int sw, int16_t refusal) {
    if (sw < 0) return static_cast<int16_t>(-sw);
    if (sw == kOk) return VQ_OK;
    if (sw == 0x6A81 || sw == 0x6D00 || sw == 0x6E00) return VQ_ERR_NOT_SUPPORTED;
    if (sw == 0x6A82 || sw == 0x6B00) return refused(VQ_ERR_ARG);
    if ((sw & 0xFF00) == 0x6300 || (sw & 0xFF00) == 0x6900) return refused(refusal);
    return VQ_ERR_LINK;
}

CardIo PcscReader::send(CardChannel& channel, std::span<const uint8_t> apdu, std::vector<uint8_t>& answer) {
    if (recording_) apdus_.push_back({std::chrono::system_clock::now(), true, {apdu.begin(), apdu.end()}});
    const CardIo io = channel.transmit(apdu, answer);
    if (recording_ && io == CardIo::Ok) apdus_.push_back({std::chrono::system_clock::now(), false, answer});
    return io;
}

int PcscReader::transmit(std::vector<uint8_t> apdu, std::vector<uint8_t>& data) {
    switch (send(*channel_, apdu, data)) {
    case CardIo::Ok:
        break;
    case CardIo::NoCard:
    case CardIo::Reset:
        dropSelection();
        return -VQ_NO_CARD;
    case CardIo::Failed:
        dropSelection();
        return -VQ_ERR_LINK;
    }
    // A reader answers at least a status word: anything shorter is no answer.
    if (data.size() < kSw) return -VQ_ERR_LINK;
    const int sw = data[data.size() - 2] << 8 | data[data.size() - 1];
    data.resize(data.size() - kSw);
    return sw;
}

int16_t PcscReader::handle(Op op, std::span<const uint8_t> payload, std::vector<uint8_t>& answer) {
    const Operation* row = findOperation(op);
    if (!row) return VQ_ERR_NOT_SUPPORTED;
    if (!row->request.fits(payload.size())) return VQ_ERR_ARG;
    PayloadReader in(payload);
    PayloadWriter out;
    int16_t st = VQ_OK;
    switch (op) {
    case Op::Hello:
        out.u8(kProtocolGeneration);
        break;
    case Op::GetVersion: {
        std::string text = "PC/SC " + channel_->readerName();
        text.resize(std::min(text.size(), size_t{VQ_VERSION_SIZE - 1}));
        out.raw({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        break;
    }
    case Op::ConfigCard: {
        const uint8_t mode = in.u8();
        if (!validRfMode(mode)) return VQ_ERR_ARG;
        // A PC/SC reader polls for Type A by itself; Type B and ISO 15693
        // cards cannot be asked for through it.
        if (mode != 0x41) return VQ_ERR_NOT_SUPPORTED;
        fieldOff_ = false;
        halted_ = false;
        dropSelection();
        needsReset_ = true;
        break;
    }
    case Op::RfReset:
        // The card loses power: the next request activates it anew.
        fieldOff_ = in.u16() == 0;
        halted_ = false;
        dropSelection();
        needsReset_ = true;
        break;
    case Op::LoadKey: {
        const uint8_t mode = in.u8(), sector = in.u8();
        auto key = in.raw(6);
        if (!keys_->store(mode, sector, key)) return VQ_ERR_ARG;
        break;
    }
    case Op::Request:
    case Op::Anticoll:
    case Op::Select:
    case Op::Card:
    case Op::Halt:
    case Op::AuthStored:
    case Op::AuthKey:
    case Op::Read:
    case Op::Write:
    case Op::ReadValue:
    case Op::InitValue:
    case Op::Increment:
    case Op::Decrement:
        st = cardOp(op, in, out);
        break;
    case Op::SetCpu:
    case Op::CpuReset:
    case Op::SetCpuParameters:
    case Op::CpuApdu:
    case Op::CpuPowerDown:
    case Op::ProReset:
    case Op::ProCommand:
    case Op::ProCommandLink:
    case Op::ProHalt:
        st = smartCardOp(op, in, out);
        break;
    default:
        // The buzzer, display, clock, settings, user memory, RS-485 and
        // baud rate are the reader's own; Type B, SHC1102 and FM11RF005
        // commands have no PC/SC form.
        return VQ_ERR_NOT_SUPPORTED;
    }
    if (st == VQ_OK) answer = std::move(out.bytes);
    return st;
}

int16_t PcscReader::request(uint8_t mode, PayloadWriter& out) {
    if (!validRequestMode(mode)) return VQ_ERR_ARG;
    dropSelection();
    if (fieldOff_) return VQ_NO_CARD;
    // A halted card answers a request for all cards only; that one wakes it.
    // Once it has left (or was reset by another program) the card now in the
    // reader answers.
    if (halted_ && mode == 0 && channel_->connected()) {
        const CardIo io = channel_->status();
        if (io == CardIo::Ok) return VQ_NO_CARD;
        if (io == CardIo::Failed) return VQ_ERR_LINK;
        halted_ = false;
    }
    CardIo io = CardIo::Ok;
    if (!channel_->connected())
        io = channel_->connect();
    else if (halted_ || needsReset_)
        io = channel_->reset(false);
    std::vector<uint8_t> uid;
    int sw = -VQ_NO_CARD;
    // A card swapped or reset behind our back shows at the first command: connect once more.
    for (int attempt = 0; attempt < 2 && io == CardIo::Ok; ++attempt) {
        sw = transmit({0xFF, 0xCA, 0x00, 0x00, 0x00}, uid);
        if (sw != -VQ_NO_CARD || attempt == 1) break;
        io = channel_->connect();
    }
    if (io == CardIo::Failed) return VQ_ERR_LINK;
    if (io != CardIo::Ok) return VQ_NO_CARD;
    if (sw < 0) return static_cast<int16_t>(-sw);
    if (sw != kOk || (uid.size() != 4 && uid.size() != 7)) return VQ_ERR_LINK;
    halted_ = false;
    needsReset_ = false;

    PcscCard card;
    card.kind = cardKindOfAtr(channel_->atr());
    card.uid = std::move(uid);
    auto family = [&](CardType t) {
        card.tagType = common::cardFamily(t).tagType;
        card.sak = common::cardFamily(t).size;
        card.sectors = common::cardFamily(t).sectors;
    };
    switch (card.kind) {
    case PcscCard::Kind::Classic1K:
        family(CardType::MifareOne);
        break;
    case PcscCard::Kind::Classic4K:
        family(CardType::MifareS70);
        break;
    case PcscCard::Kind::Ultralight:
        family(CardType::Ultralight);
        break;
    case PcscCard::Kind::Iso14443_4:
        family(card.uid.size() == 7 ? CardType::MifareDes : CardType::MifarePro);
        break;
    case PcscCard::Kind::Unknown:
        break;
    }
    card_ = std::move(card);
    requested_ = true;
    out.u16(card_.tagType);
    return VQ_OK;
}

uint32_t PcscReader::serialAt(int level) const {
    const auto& u = card_.uid;
    std::array<uint8_t, 4> b{};
    if (u.size() == 4)
        std::copy(u.begin(), u.end(), b.begin());
    else if (level == 1)
        b = {0x88, u[0], u[1], u[2]}; // cascade tag, then the first three bytes
    else
        std::copy(u.begin() + 3, u.end(), b.begin());
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
}

int16_t PcscReader::anticoll(int level, uint32_t& serial) {
    if (level < 1 || level > 2) return VQ_ERR_ARG;
    if (!requested_ || selected_ || level != level_) return VQ_NO_CARD;
    serial = serialAt(level);
    return VQ_OK;
}

int16_t PcscReader::select(int level, uint32_t serial, uint8_t& size) {
    if (level < 1 || level > 2) return VQ_ERR_ARG;
    if (!requested_ || selected_ || level != level_ || serial != serialAt(level)) return VQ_NO_CARD;
    if (level == 1 && card_.uid.size() == 7) {
        level_ = 2;
        size = 0x04; // serial number not complete
        return VQ_OK;
    }
    selected_ = true;
    size = card_.sak;
    return VQ_OK;
}

int16_t PcscReader::authenticate(int sector, int block, bool keyB, const SectorKey& key) {
    std::vector<uint8_t> data;
    std::vector<uint8_t> load{0xFF, 0x82, 0x00, kVolatileKeySlot, 0x06};
    load.insert(load.end(), key.begin(), key.end());
    int16_t st = statusOf(transmit(std::move(load), data), VQ_ERR_AUTH);
    if (st != VQ_OK) return st;
    st = statusOf(transmit({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, static_cast<uint8_t>(block),
                            keyB ? kKeyB : kKeyA, kVolatileKeySlot},
                           data),
                  VQ_ERR_AUTH);
    if (st != VQ_OK) return st;
    authSector_ = sector;
    return VQ_OK;
}

int16_t PcscReader::cardOp(Op op, PayloadReader& in, PayloadWriter& out) {
    switch (op) {
    case Op::Request:
        return request(in.u8(), out);
    case Op::Anticoll: {
        uint32_t serial = 0;
        int16_t st = anticoll(in.u8(), serial);
        if (st == VQ_OK) out.u32(serial);
        return st;
    }
    case Op::Select: {
        const uint8_t level = in.u8();
        const uint32_t serial = in.u32();
        uint8_t size = 0;
        int16_t st = select(level, serial, size);
        if (st == VQ_OK) out.u8(size);
        return st;
    }
    case Op::Card: {
        PayloadWriter ignored;
        int16_t st = request(in.u8(), ignored);
        uint32_t serial = 0, second = 0;
        uint8_t size = 0;
        if (st == VQ_OK) st = anticoll(1, serial);
        if (st == VQ_OK) st = select(1, serial, size);
        if (st == VQ_OK && !selected_) st = anticoll(2, second);
        if (st == VQ_OK && !selected_) st = select(2, second, size);
        if (st == VQ_OK) out.u32(serial);
        return st;
    }
    case Op::Halt:
        if (!selected_) return VQ_ERR_NOT_SELECTED;
        dropSelection();
        halted_ = true;
        return VQ_OK;
    default:
        break;
    }
    if (!selected_) return VQ_ERR_NOT_SELECTED;

    if (op == Op::AuthStored || op == Op::AuthKey) {
        const uint8_t mode = in.u8(), where = in.u8();
        SectorKey key{};
        if (op == Op::AuthKey) {
            auto k = in.raw(6);
            std::copy(k.begin(), k.end(), key.begin());
        }
        if (!validKeyMode(mode)) return VQ_ERR_ARG;
        const bool keyB = mode >= 4;
        if (op == Op::AuthStored) {
            auto stored = keys_->stored(mode, where);
            if (!stored) return VQ_ERR_ARG; // no such key in the reader
            key = *stored;
        }
        if (!isClassic(card_)) return VQ_ERR_NOT_SUPPORTED;
        const SectorLayout layout = layoutOf(card_);
        const int sector = op == Op::AuthStored ? where : layout.sectorOf(where);
        if (!layout.hasSector(sector)) return refused(VQ_ERR_ARG);
        authSector_ = -1;
        return authenticate(sector, op == Op::AuthStored ? layout.firstBlock(sector) : where, keyB, key);
    }
    return memoryOp(op, in, out);
}

int16_t PcscReader::memoryOp(Op op, PayloadReader& in, PayloadWriter& out) {
    const uint8_t block = in.u8();
    const bool ultralight = card_.kind == PcscCard::Kind::Ultralight;
    const bool classic = isClassic(card_);
    if (card_.kind == PcscCard::Kind::Iso14443_4) return VQ_ERR_NOT_SUPPORTED;
    if (ultralight && op != Op::Read && op != Op::Write) return VQ_ERR_NOT_SUPPORTED;
    if (ultralight && block >= kUltralightPages) return refused(VQ_ERR_ARG);
    const SectorLayout layout = layoutOf(card_);
    if (classic) {
        if (!layout.hasBlock(block)) return refused(VQ_ERR_ARG);
        if (layout.sectorOf(block) != authSector_) return VQ_ERR_NOT_SELECTED;
    }
    // Judged here, before anything reaches a card that might take it: block 0
    // is the manufacturer's, and a value written over a trailer would wipe
    // the sector's keys and access bits.
    const bool valueOp = op == Op::InitValue || op == Op::Increment || op == Op::Decrement;
    if (classic && op == Op::Write && block == 0) return refused(VQ_ERR_ACCESS);
    if (classic && (valueOp || op == Op::ReadValue) && (block == 0 || layout.isTrailer(block)))
        return refused(VQ_ERR_NOT_VALUE);

    std::vector<uint8_t> data;
    int sw = 0;
    switch (op) {
    case Op::Read:
        sw = transmit({0xFF, 0xB0, 0x00, block, 0x10}, data);
        if (sw == kOk && data.size() != VQ_BLOCK_SIZE) return VQ_ERR_LINK;
        if (sw == kOk) out.raw(data);
        break;
    case Op::Write: {
        auto bytes = in.raw(VQ_BLOCK_SIZE);
        // An Ultralight takes a page of four bytes: the first four sent.
        const size_t n = ultralight ? 4 : VQ_BLOCK_SIZE;
        std::vector<uint8_t> apdu{0xFF, 0xD6, 0x00, block, static_cast<uint8_t>(n)};
        apdu.insert(apdu.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        sw = transmit(std::move(apdu), data);
        break;
    }
    case Op::ReadValue: {
        sw = transmit({0xFF, 0xB1, 0x00, block, 0x04}, data);
        if (sw == kOk && data.size() != 4) return VQ_ERR_LINK;
        if (sw == kOk) out.u32(static_cast<uint32_t>(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]));
        break;
    }
    case Op::InitValue:
    case Op::Increment:
    case Op::Decrement: {
        const int32_t value = in.i32();
        if (op != Op::InitValue) {
            // The card would wrap round past the signed 32-bit range: read first.
            if (const int16_t st =
                    statusOf(transmit({0xFF, 0xB1, 0x00, block, 0x04}, data), VQ_ERR_NOT_VALUE))
                return st;
            if (data.size() != 4) return VQ_ERR_LINK;
            const auto now = static_cast<int32_t>(
                static_cast<uint32_t>(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]));
            const int64_t next = op == Op::Increment ? int64_t{now} + value : int64_t{now} - value;
            if (next > INT32_MAX || next < INT32_MIN) return refused(VQ_ERR_OVERFLOW);
        }
        const uint8_t how = op == Op::InitValue ? Store : op == Op::Increment ? Add : Subtract;
        std::vector<uint8_t> apdu{0xFF, 0xD7, 0x00, block, 0x05, how};
        auto v = bigEndian(value);
        apdu.insert(apdu.end(), v.begin(), v.end());
        sw = transmit(std::move(apdu), data);
        break;
    }
    default:
        return VQ_ERR_NOT_SUPPORTED;
    }
    return statusOf(sw, op == Op::ReadValue || op == Op::Increment || op == Op::Decrement ? VQ_ERR_NOT_VALUE
                                                                                          : VQ_ERR_ACCESS);
}

int16_t PcscReader::smartCardOp(Op op, PayloadReader& in, PayloadWriter& out) {
    switch (op) {
    case Op::SetCpu: {
        const uint8_t seat = in.u8();
        if (!validCpuSeat(seat)) return VQ_ERR_ARG;
        seat_ = seat;
        return VQ_OK;
    }
    case Op::SetCpuParameters:
        // The PC/SC reader chooses protocol and timing from the answer to reset.
        return validCpuSeat(in.u8()) ? VQ_OK : VQ_ERR_ARG;
    case Op::CpuReset:
    case Op::CpuApdu:
    case Op::CpuPowerDown: {
        Seat& seat = seatCards_[seat_ - 0x0C];
        if (!seat.channel && seats_) seat.channel = seats_(seat_ - 0x0C);
        if (!seat.channel) return VQ_NO_CARD; // no reader behind this seat
        if (op == Op::CpuReset) {
            seat.powered = false;
            CardIo io = seat.channel->connected() ? seat.channel->reset(false) : seat.channel->connect();
            if (io == CardIo::Failed) return VQ_ERR_LINK;
            if (io != CardIo::Ok) return VQ_NO_CARD;
            auto atr = seat.channel->atr();
            if (atr.empty() || atr.size() > 255) return VQ_ERR_LINK;
            seat.powered = true;
            out.raw(atr);
            return VQ_OK;
        }
        if (op == Op::CpuPowerDown) {
            if (!seat.channel->connected() && seat.channel->connect() != CardIo::Ok) return VQ_NO_CARD;
            seat.channel->disconnect(true);
            seat.powered = false;
            return VQ_OK;
        }
        if (!seat.powered) {
            // A card in the seat that was not reset yet, or an empty seat.
            if (seat.channel->connect() != CardIo::Ok) return VQ_NO_CARD;
            seat.channel->disconnect(true);
            return VQ_ERR_NOT_SELECTED;
        }
        std::vector<uint8_t> answer;
        switch (send(*seat.channel, in.rest(), answer)) {
        case CardIo::Ok:
            break;
        case CardIo::Failed:
            seat.powered = false;
            return VQ_ERR_LINK;
        default:
            seat.powered = false;
            return VQ_NO_CARD;
        }
        if (answer.size() < kSw || answer.size() > 255) return VQ_ERR_LINK;
        out.raw(answer);
        return VQ_OK;
    }
    default:
        break;
    }

    // ISO/IEC 14443-4 cards in the contactless reader.
    if (op == Op::ProReset) {
        if (!selected_) return VQ_ERR_NOT_SELECTED;
        if (card_.kind != PcscCard::Kind::Iso14443_4) return VQ_ERR_NOT_SUPPORTED;
        // The reader made RATS itself: it gives the ATS's historical bytes.
        std::vector<uint8_t> data;
        int sw = transmit({0xFF, 0xCA, 0x01, 0x00, 0x00}, data);
        if (sw < 0) return static_cast<int16_t>(-sw);
        if (sw != kOk || data.size() > 255) return VQ_ERR_LINK;
        activated_ = true;
        out.raw(data);
        return VQ_OK;
    }
    if (!activated_) return VQ_ERR_NOT_SELECTED;
    if (op == Op::ProHalt) {
        dropSelection();
        halted_ = true;
        return VQ_OK;
    }
    // Commands go through whole: the reader chains and times them itself.
    in.u8(); // frame waiting integer
    if (op == Op::ProCommandLink) {
        const uint8_t frameSize = in.u8();
        if (!validFrameSize(frameSize)) return VQ_ERR_ARG;
    }
    auto command = in.rest();
    std::vector<uint8_t> answer;
    switch (send(*channel_, command, answer)) {
    case CardIo::Ok:
        break;
    case CardIo::Failed:
        dropSelection();
        return VQ_ERR_LINK;
    default:
        dropSelection();
        return VQ_NO_CARD;
    }
    if (answer.size() < kSw || answer.size() > 255) return VQ_ERR_LINK;
    out.raw(answer);
    return VQ_OK;
}

} // namespace vq
