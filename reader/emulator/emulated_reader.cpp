#include "emulated_reader.h"

#include "field_config.h"
#include "vqproto/argument_checks.h"
#include "vqrf32.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vqemu {

// The control API promises the reader's factory keys under its own name.
static_assert(kDefaultKey == vq::kFactoryKey);

using vq::Op;

namespace {

constexpr char kVersion[] = "10 TAPLAB emulated reader";

} // namespace

EmulatedReader::EmulatedReader() {
    factoryReset();
    loadFieldFromEnvironment();
}

void EmulatedReader::loadFieldFromEnvironment() {
    fieldConfigErrors.clear();
    if (const char* config = std::getenv("VQRF32_EMU_CARDS")) {
        loadConfig(config, fieldConfigErrors);
        return;
    }
    field.clear();
    for (auto& card : cardsFromEnvironment(fieldConfigErrors))
        field.place(std::move(card));
    // A fresh field: no memory of a card selected before it was cleared.
    field.powerCycle();
}

void EmulatedReader::loadConfig(std::string_view config, std::string& errors) {
    ReaderConfig parsed = parseReaderConfig(config, errors);
    field.clear();
    for (auto& card : parsed.cards)
        field.place(std::move(card));
    field.powerCycle();
    for (auto& [seat, answerToReset] : parsed.seats)
        seats_.setCard(seat, std::move(answerToReset));
}

void EmulatedReader::factoryReset() {
    silent = false;
    version_ = kVersion;
    beeps_.clear();
    displayText_.clear();
    settings_ = {};
    settings_[0] = 1; // the reader drives its display
    settings_[1] = 1; // showing the time
    settings_[2] = 8;
    clock_.clear();
    eeprom_.assign(VQ_EEPROM_SIZE, 0);
    keys_.reset();
    rfMode_ = 0x41;
    rfOn_ = true;
    address_ = 1;
    seats_.factoryReset();
    lastBlockExchange_ = {};
    baud_ = 115200;
    nextBaud_ = baud_;
    ownRateOnly_ = false;
    generation = vq::kProtocolGeneration;
}

bool EmulatedReader::setSetting(size_t offset, uint8_t value) {
    if (offset >= settings_.size()) return false;
    settings_[offset] = value;
    return true;
}

bool EmulatedReader::setSeatCard(uint8_t seat, std::vector<uint8_t> answerToReset) {
    return seats_.setCard(seat, std::move(answerToReset));
}

ReaderState EmulatedReader::state() const {
    ReaderState s;
    s.version = version_;
    s.beeps = beeps_;
    s.displayText = displayText_;
    s.controlMode = settings_[0];
    s.displayMode = settings_[1];
    s.brightness = settings_[2];
    s.clock = clock_;
    s.eeprom = eeprom_;
    s.rfMode = rfMode_;
    s.rfOn = rfOn_;
    s.address = address_;
    s.baud = baud_;
    s.nextBaud = nextBaud_;
    s.cpuSeat = seats_.chosen();
    s.cpuSeats = seats_.state();
    s.lastBlockExchange = lastBlockExchange_;
    return s;
}

void EmulatedReader::powerCycle() {
    baud_ = nextBaud_;
    rfOn_ = true;
    field.powerCycle();
    seats_.powerOff();
}

void EmulatedReader::listenAt(int32_t baud) {
    ownRateOnly_ = baud != 0;
    if (baud != 0) baud_ = nextBaud_ = baud;
}

std::vector<uint8_t> EmulatedReader::receive(std::span<const uint8_t> frame, int32_t baud) {
    std::lock_guard lock(mutex);
    if (silent) return {};
    auto request = vq::decodeRequest(frame);
    if (!request) return {};
    if (request->sequence && generation < vq::kProtocolGeneration) return {};
    if (ownRateOnly_ && baud != baud_) return {};
    if (request->address != vq::kBroadcastAddress && request->address != address_) return {};
    vq::Response response = handle(*request);
    field.frameHandled();
    std::vector<uint8_t> out;
    if (!vq::encode(response, out)) return {};
    return out;
}

vq::Response EmulatedReader::handle(const vq::Request& r) {
    vq::Response resp = vq::answerTo(r);
    // An unknown operation, or a payload of a size the operation never has,
    // is refused before anything happens.
    const vq::Operation* row = vq::findOperation(r.op);
    if (!row || !row->request.fits(r.payload.size())) {
        resp.status = row ? VQ_ERR_ARG : VQ_ERR_NOT_SUPPORTED;
        return resp;
    }
    vq::PayloadReader in(r.payload);
    vq::PayloadWriter out;
    int16_t st = VQ_OK;

    switch (r.op) {
    case Op::Hello:
        out.u8(generation);
        break;
    case Op::GetVersion:
        out.raw(std::span(reinterpret_cast<const uint8_t*>(version_.data()), version_.size()));
        break;
    case Op::ChangeAddress: {
        uint8_t address = in.u8();
        if (vq::validReaderAddress(address))
            address_ = address;
        else
            st = VQ_ERR_ARG; // 255 is every reader, never one's own
        break;
    }
    case Op::ChangeBaud: {
        int32_t b = in.i32();
        if (!vq::validBaud(b)) {
            st = VQ_ERR_ARG;
            break;
        }
        // Kept in its memory; the line changes rate at the next power-on.
        nextBaud_ = b;
        break;
    }
    case Op::Beep:
        if (beeps_.size() >= kBeepLogLimit) beeps_.erase(beeps_.begin());
        beeps_.push_back(in.u16());
        break;
    case Op::DisplayText: {
        auto text = in.rest();
        displayText_.assign(text.begin(), text.end());
        break;
    }
    case Op::DisplayMode:
    case Op::ControlMode: {
        uint8_t mode = in.u8();
        if (!vq::validDisplayMode(mode))
            st = VQ_ERR_ARG;
        else
            settings_[r.op == Op::ControlMode ? 0 : 1] = mode;
        break;
    }
    case Op::Brightness: {
        uint8_t level = in.u8();
        if (!vq::validBrightness(level))
            st = VQ_ERR_ARG;
        else
            settings_[2] = level;
        break;
    }
    case Op::SetTime: {
        auto digits = in.rest();
        if (vq::validClock(digits))
            clock_.assign(digits.begin(), digits.end());
        else
            st = VQ_ERR_ARG;
        break;
    }
    case Op::ReadSettings: {
        size_t offset = in.u8(), length = in.u8();
        if (!vq::validSettingsRange(offset, length))
            st = VQ_ERR_ARG;
        else
            out.raw(std::span(settings_).subspan(offset, length));
        break;
    }
    case Op::ReadEeprom: {
        size_t offset = in.u16(), length = in.u16();
        if (!vq::validEepromRange(offset, length))
            st = VQ_ERR_ARG;
        else
            out.raw(std::span(eeprom_).subspan(offset, length));
        break;
    }
    case Op::WriteEeprom: {
        size_t offset = in.u16();
        auto data = in.rest();
        if (!vq::validEepromRange(offset, data.size()))
            st = VQ_ERR_ARG;
        else
            std::copy(data.begin(), data.end(), eeprom_.begin() + static_cast<ptrdiff_t>(offset));
        break;
    }
    case Op::ConfigCard: {
        uint8_t mode = in.u8();
        if (!vq::validRfMode(mode)) {
            st = VQ_ERR_ARG;
            break;
        }
        rfMode_ = mode;
        rfOn_ = true;
        field.powerCycle();
        break;
    }
    case Op::SetCpu:
    case Op::CpuReset:
    case Op::SetCpuParameters:
    case Op::CpuApdu:
    case Op::CpuPowerDown:
    case Op::ProReset:
    case Op::ProCommand:
    case Op::ProCommandLink:
    case Op::ProHalt:
    case Op::RequestB:
    case Op::Attrib:
        st = handleSmartCardOp(r.op, in, out);
        break;
    case Op::RfReset:
        // 0 switches the field off until the next reset; any other value is a
        // pause of that many milliseconds, after which the field is on again.
        rfOn_ = in.u16() != 0;
        field.powerCycle();
        break;
    case Op::LoadKey: {
        uint8_t mode = in.u8(), sector = in.u8();
        auto key = in.raw(6);
        if (!keys_.store(mode, sector, key)) st = VQ_ERR_ARG;
        break;
    }
    default:
        st = handleCardOp(r.op, in, out);
        break;
    }
    resp.status = st;
    if (st == VQ_OK) resp.payload = std::move(out.bytes);
    return resp;
}

int16_t EmulatedReader::handleCardOp(Op op, vq::PayloadReader& in, vq::PayloadWriter& out) {
    const bool typeA = rfOn_ && rfMode_ == 0x41;
    switch (op) {
    case Op::Request:
    case Op::RequestShc1102: {
        uint8_t mode = in.u8();
        uint16_t tag = 0;
        if (!typeA) return VQ_NO_CARD;
        Status st = field.request(mode, op == Op::RequestShc1102, tag);
        if (st == VQ_OK) out.u16(tag);
        return st;
    }
    case Op::Anticoll: {
        uint8_t level = in.u8();
        uint32_t serial = 0;
        if (level < 1 || level > 2) return VQ_ERR_ARG;
        if (!typeA) return VQ_NO_CARD;
        Status st = field.anticoll(level, serial);
        if (st == VQ_OK) out.u32(serial);
        return st;
    }
    case Op::Select: {
        uint8_t level = in.u8();
        uint32_t serial = in.u32();
        uint8_t size = 0;
        if (level < 1 || level > 2) return VQ_ERR_ARG;
        if (!typeA) return VQ_NO_CARD;
        Status st = field.select(level, serial, size);
        if (st == VQ_OK) out.u8(size);
        return st;
    }
    case Op::Card: {
        uint8_t mode = in.u8();
        uint32_t serial = 0;
        if (!typeA) return VQ_NO_CARD;
        Status st = field.card(mode, serial);
        if (st == VQ_OK) out.u32(serial);
        return st;
    }
    case Op::Halt:
        // HLTA is a Type A frame: a Type B card does not hear it.
        if (!typeA) return VQ_NO_CARD;
        return field.halt();
    case Op::AuthShc1102:
    case Op::ReadShc1102:
    case Op::WriteShc1102:
    case Op::SerialFm11rf005:
    case Op::ReadFm11rf005:
    case Op::WriteFm11rf005:
        return handleWordCardOp(op, in, out);
    default:
        break;
    }

    // Operations on the selected card.
    uint8_t mode = 0, block = 0;
    Key key{};
    int32_t value = 0;
    Block data{};
    switch (op) {
    case Op::AuthStored:
    case Op::AuthKey: {
        mode = in.u8();
        uint8_t where = in.u8();
        if (op == Op::AuthKey) {
            auto k = in.raw(6);
            std::copy(k.begin(), k.end(), key.begin());
        }
        if (!vq::validKeyMode(mode)) return VQ_ERR_ARG;
        Status why = VQ_OK;
        Card* card = field.addressed(why);
        if (!card) return why;
        int sector = where;
        if (op == Op::AuthStored) {
            auto stored = keys_.stored(mode, sector);
            if (!stored) return VQ_ERR_ARG; // no such key in the reader
            key = *stored;
        } else if (card->blockCount() == 0) {
            return VQ_ERR_NOT_SUPPORTED;
        } else {
            sector = card->sectorOfBlock(where);
        }
        Status st = sector < 0 ? VQ_ERR_ARG : card->authenticate(sector, mode >= 4, key);
        // A card that refuses falls back to idle (or halt) and must be selected again.
        if (st != VQ_OK && st != VQ_ERR_NOT_SUPPORTED) field.deselect();
        return st;
    }
    case Op::Read:
    case Op::ReadValue:
        block = in.u8();
        break;
    case Op::Write: {
        block = in.u8();
        auto d = in.raw(16);
        std::copy(d.begin(), d.end(), data.begin());
        break;
    }
    case Op::InitValue:
    case Op::Increment:
    case Op::Decrement:
        block = in.u8();
        value = in.i32();
        if (op != Op::InitValue && value < 0) return VQ_ERR_ARG;
        break;
    default:
        return VQ_ERR_NOT_SUPPORTED;
    }
    Status why = VQ_OK;
    Card* card = field.addressed(why);
    if (!card) return why;
    Status st = cardMemoryOp(*card, op, block, value, data, out);
    if (st != VQ_OK && st != VQ_ERR_NOT_SUPPORTED) field.deselect();
    return st;
}

int16_t EmulatedReader::cardMemoryOp(Card& card, Op op, uint8_t block, int32_t value, Block& data,
                                     vq::PayloadWriter& out) {
    switch (op) {
    case Op::Read: {
        Status st = card.read(block, data);
        if (st == VQ_OK) out.raw(data);
        return st;
    }
    case Op::Write: {
        const std::optional<Block> before = card.storedBlock(block);
        if (card.tear && card.tear->writesBefore-- == 0) {
            // Out of the field mid-write: the block as it was, or as written.
            if (std::exchange(card.tear, std::nullopt)->leaves == TornBlock::New) card.write(block, data);
            card.tornAway = true;
            return VQ_NO_CARD;
        }
        const Status st = card.write(block, data);
        if (st == VQ_OK && before && card.stuckBlocks.contains(block)) card.storeBlock(block, *before);
        return st;
    }
    case Op::ReadValue: {
        Status st = card.readValue(block, value);
        if (st == VQ_OK) out.i32(value);
        return st;
    }
    case Op::InitValue:
        return card.initValue(block, value);
    case Op::Increment:
    case Op::Decrement:
        return card.addValue(block, value, op == Op::Increment);
    default:
        return VQ_ERR_NOT_SUPPORTED;
    }
}

EmulatedReader& emulatedReader() {
    static EmulatedReader reader;
    return reader;
}

} // namespace vqemu
