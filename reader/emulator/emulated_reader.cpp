#include "emulated_reader.h"

#include "field_config.h"
#include "vqrf32.h"

#include <algorithm>
#include <optional>

namespace vqemu {

using vq::Op;

namespace {

constexpr char kVersion[] = "10 TAPLAB emulated reader";

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int digit(uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

bool validKeyMode(uint8_t mode) { return mode <= 2 || (mode >= 4 && mode <= 6); }

// Payload sizes of the operations that take a fixed one.
std::optional<size_t> fixedPayloadSize(Op op) {
    switch (op) {
    case Op::Hello:
    case Op::GetVersion:
    case Op::Halt: return 0;
    case Op::ChangeAddress:
    case Op::DisplayMode:
    case Op::ControlMode:
    case Op::Brightness:
    case Op::ConfigCard:
    case Op::Request:
    case Op::RequestShc1102:
    case Op::Anticoll:
    case Op::Card:
    case Op::Read:
    case Op::ReadValue: return 1;
    case Op::Beep:
    case Op::RfReset:
    case Op::ReadSettings:
    case Op::AuthStored: return 2;
    case Op::ChangeBaud:
    case Op::ReadEeprom: return 4;
    case Op::Select:
    case Op::InitValue:
    case Op::Increment:
    case Op::Decrement: return 5;
    case Op::LoadKey:
    case Op::AuthKey: return 8;
    case Op::Write: return 17;
    default: return std::nullopt; // text, data of any length, or an unknown operation
    }
}

} // namespace

EmulatedReader::EmulatedReader() {
    factoryReset();
    for (auto& card : cardsFromEnvironment()) field.place(std::move(card));
}

void EmulatedReader::factoryReset() {
    version_ = kVersion;
    beeps_.clear();
    displayText_.clear();
    settings_ = {};
    settings_[0] = 1; // the reader drives its display
    settings_[1] = 1; // showing the time
    settings_[2] = 8;
    clock_.clear();
    eeprom_.assign(VQ_EEPROM_SIZE, 0);
    for (auto& set : keys_)
        for (auto& ab : set)
            for (auto& k : ab) k = kDefaultKey;
    rfMode_ = 0x41;
    rfOn_ = true;
    address_ = 1;
    baud_ = 115200;
    answerOnlyAtBaud = 0;
    incompatible = false;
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
    return s;
}

std::vector<uint8_t> EmulatedReader::receive(std::span<const uint8_t> frame, int32_t baud) {
    std::lock_guard lock(mutex);
    auto request = vq::decodeRequest(frame);
    if (!request) return {};
    if (answerOnlyAtBaud != 0 && baud != answerOnlyAtBaud) return {};
    if (request->address != vq::kBroadcastAddress && request->address != address_) return {};
    vq::Response response = handle(*request);
    field.frameHandled();
    std::vector<uint8_t> out;
    if (!vq::encode(response, out)) return {};
    return out;
}

int16_t EmulatedReader::setClock(std::span<const uint8_t> t) {
    // yy 0 w MM dd HH mm ss
    if (t.size() != 14) return VQ_ERR_ARG;
    for (uint8_t c : t)
        if (digit(c) < 0) return VQ_ERR_ARG;
    auto two = [&](size_t i) { return digit(t[i]) * 10 + digit(t[i + 1]); };
    int year = 2000 + two(0), weekday = two(2), month = two(4), day = two(6);
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (weekday > 6 || month < 1 || month > 12 || two(8) > 23 || two(10) > 59 || two(12) > 59) return VQ_ERR_ARG;
    int dim = days[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
    if (day < 1 || day > dim) return VQ_ERR_ARG;
    clock_.assign(t.begin(), t.end());
    return VQ_OK;
}

vq::Response EmulatedReader::handle(const vq::Request& r) {
    vq::Response resp;
    resp.address = r.address;
    resp.op = r.op;
    // A payload of the wrong size is refused before anything happens.
    if (auto size = fixedPayloadSize(r.op); size && r.payload.size() != *size) {
        resp.status = VQ_ERR_ARG;
        return resp;
    }
    vq::PayloadReader in(r.payload);
    vq::PayloadWriter out;
    int16_t st = VQ_OK;

    switch (r.op) {
    case Op::Hello:
        out.u8(incompatible ? static_cast<uint8_t>(vq::kProtocolGeneration + 1) : vq::kProtocolGeneration);
        break;
    case Op::GetVersion:
        out.raw(std::span(reinterpret_cast<const uint8_t*>(version_.data()), version_.size()));
        break;
    case Op::ChangeAddress:
        address_ = in.u8();
        break;
    case Op::ChangeBaud: {
        int32_t b = in.i32();
        static constexpr int32_t rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};
        if (std::find(std::begin(rates), std::end(rates), b) == std::end(rates)) {
            st = VQ_ERR_ARG;
            break;
        }
        baud_ = b;
        // An RS-485 reader listens at its own rate only.
        if (answerOnlyAtBaud != 0) answerOnlyAtBaud = b;
        break;
    }
    case Op::Beep:
        if (beeps_.size() >= kBeepLogLimit) beeps_.erase(beeps_.begin());
        beeps_.push_back(in.u16());
        break;
    case Op::DisplayText: {
        auto text = in.rest();
        if (text.size() > 16) st = VQ_ERR_ARG;
        else displayText_.assign(text.begin(), text.end());
        break;
    }
    case Op::DisplayMode:
    case Op::ControlMode: {
        uint8_t mode = in.u8();
        if (mode > 1) st = VQ_ERR_ARG;
        else settings_[r.op == Op::ControlMode ? 0 : 1] = mode;
        break;
    }
    case Op::Brightness: {
        uint8_t level = in.u8();
        if (level > 15) st = VQ_ERR_ARG;
        else settings_[2] = level;
        break;
    }
    case Op::SetTime:
        st = setClock(in.rest());
        break;
    case Op::ReadSettings: {
        size_t offset = in.u8(), length = in.u8();
        if (offset + length > VQ_SETTINGS_SIZE) st = VQ_ERR_ARG;
        else out.raw(std::span(settings_).subspan(offset, length));
        break;
    }
    case Op::ReadEeprom: {
        size_t offset = in.u16(), length = in.u16();
        if (offset + length > VQ_EEPROM_SIZE) st = VQ_ERR_ARG;
        else out.raw(std::span(eeprom_).subspan(offset, length));
        break;
    }
    case Op::WriteEeprom: {
        size_t offset = in.u16();
        auto data = in.rest();
        if (offset + data.size() > VQ_EEPROM_SIZE) st = VQ_ERR_ARG;
        else std::copy(data.begin(), data.end(), eeprom_.begin() + static_cast<ptrdiff_t>(offset));
        break;
    }
    case Op::ConfigCard: {
        uint8_t mode = in.u8();
        if (mode != 0x41 && mode != 0x42 && mode != 0x31) {
            st = VQ_ERR_ARG;
            break;
        }
        rfMode_ = mode;
        rfOn_ = true;
        field.powerCycle();
        break;
    }
    case Op::RfReset:
        // 0 switches the field off until the next reset; any other value is a
        // pause of that many milliseconds, after which the field is on again.
        rfOn_ = in.u16() != 0;
        field.powerCycle();
        break;
    case Op::LoadKey: {
        uint8_t mode = in.u8(), sector = in.u8();
        auto key = in.raw(6);
        if (in.failed() || !validKeyMode(mode) || sector >= VQ_KEY_SECTORS) {
            st = VQ_ERR_ARG;
            break;
        }
        std::copy(key.begin(), key.end(), keys_[mode & 3][mode >= 4][sector].begin());
        break;
    }
    default:
        st = handleCardOp(r.op, in, out);
        break;
    }
    if (in.failed()) st = VQ_ERR_ARG; // a payload too short for a variable-size operation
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
        return field.halt();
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
            if (in.failed()) return VQ_ERR_ARG;
            std::copy(k.begin(), k.end(), key.begin());
        }
        if (!validKeyMode(mode)) return VQ_ERR_ARG;
        Status why = VQ_OK;
        Card* card = field.active(why);
        if (!card) return why;
        int sector = where;
        if (op == Op::AuthStored) {
            if (sector >= VQ_KEY_SECTORS) return VQ_ERR_ARG; // no such key in the reader
            key = keys_[mode & 3][mode >= 4][sector];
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
        if (in.failed()) return VQ_ERR_ARG;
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
    if (in.failed()) return VQ_ERR_ARG;
    Status why = VQ_OK;
    Card* card = field.active(why);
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
    case Op::Write:
        return card.write(block, data);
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
