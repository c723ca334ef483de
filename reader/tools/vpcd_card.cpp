#include "vpcd_card.h"

#include "../emulator/iso14443_4.h"
#include "vqrf32.h"

#include <algorithm>

namespace vqemu {

namespace {

using Bytes = std::vector<uint8_t>;

// An answer of a status word alone.
Bytes word(uint16_t w) {
    return {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
}

Bytes withSw(Bytes data, uint16_t w) {
    data.push_back(static_cast<uint8_t>(w >> 8));
    data.push_back(static_cast<uint8_t>(w));
    return data;
}

constexpr uint16_t kOk = 0x9000, kRefused = 0x6300, kWrongLength = 0x6700, kNoFunction = 0x6A81,
                   kBadP1P2 = 0x6A86, kNoInstruction = 0x6D00, kNoClass = 0x6E00;

uint8_t checkByte(std::span<const uint8_t> atr) {
    uint8_t x = 0;
    for (size_t i = 1; i < atr.size(); ++i)
        x ^= atr[i];
    return x;
}

// The card name of a storage card in its answer to reset.
uint16_t storageCardName(CardKind kind) {
    switch (kind) {
    case CardKind::MifareOne:
        return 0x0001;
    case CardKind::MifareS70:
        return 0x0002;
    case CardKind::Ultralight:
        return 0x0003;
    default:
        return 0x0000;
    }
}

int32_t bigEndian(std::span<const uint8_t> b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                                static_cast<uint32_t>(b[2]) << 8 | b[3]);
}

} // namespace

std::vector<uint8_t> historicalBytesOfAts(std::span<const uint8_t> ats) {
    if (ats.size() < 2) return {};
    const uint8_t t0 = ats[1];
    size_t at = 2;
    for (int bit : {0x10, 0x20, 0x40})
        if (t0 & bit) ++at;
    const size_t end = std::min<size_t>(ats[0], ats.size());
    return at < end
               ? Bytes(ats.begin() + static_cast<ptrdiff_t>(at), ats.begin() + static_cast<ptrdiff_t>(end))
               : Bytes{};
}

bool VpcdCard::reset() {
    field_.powerCycle();
    uint32_t serial = 0;
    if (field_.card(1, serial) != VQ_OK) return false;
    Status why = VQ_OK;
    Card* card = field_.active(why);
    if (card && card->protocol()) card->protocol()->activate();
    return card != nullptr;
}

void VpcdCard::powerOff() {
    field_.powerCycle();
}

std::vector<uint8_t> VpcdCard::atr() {
    Status why = VQ_OK;
    Card* card = field_.active(why);
    if (!card && reset()) card = field_.active(why);
    if (!card) return {};
    Bytes atr;
    if (card->protocol()) {
        // 3B 8n 80 01, the ATS's historical bytes, the check byte.
        Bytes history = historicalBytesOfAts(card->protocol()->answerToSelect());
        history.resize(std::min<size_t>(history.size(), 15));
        atr = {0x3B, static_cast<uint8_t>(0x80 | history.size()), 0x80, 0x01};
        atr.insert(atr.end(), history.begin(), history.end());
    } else {
        // A storage card: RID A0 00 00 03 06, standard 03 (ISO/IEC 14443 A part 3), the card's name.
        const uint16_t name = storageCardName(card->kind());
        atr = {0x3B,
               0x8F,
               0x80,
               0x01,
               0x80,
               0x4F,
               0x0C,
               0xA0,
               0x00,
               0x00,
               0x03,
               0x06,
               0x03,
               static_cast<uint8_t>(name >> 8),
               static_cast<uint8_t>(name),
               0x00,
               0x00,
               0x00,
               0x00};
    }
    atr.push_back(checkByte(atr));
    return atr;
}

std::vector<uint8_t> VpcdCard::refuse() {
    field_.deselect();
    return word(kRefused);
}

std::vector<uint8_t> VpcdCard::apdu(std::span<const uint8_t> command) {
    if (command.size() < 4) return word(kWrongLength);
    Status why = VQ_OK;
    Card* card = field_.active(why);
    if (command[0] == 0xFF) {
        if (!card) return word(kRefused); // refused earlier: not found again yet
        return cardAccess(command, *card);
    }
    if (!card || !card->protocol()) return word(kNoClass);
    Bytes answer;
    BlockExchange counts;
    const size_t frame = card->protocol()->frameSize();
    // The reader chains commands and answers as the card needs.
    if (card->protocol()->exchange(command, frame, kReaderFrameSize, true, answer, counts) != VQ_OK)
        return word(0x6F00);
    return answer;
}

std::vector<uint8_t> VpcdCard::cardAccess(std::span<const uint8_t> c, Card& card) {
    const uint8_t ins = c[1], p1 = c[2], p2 = c[3];
    // Lc and the data, when there are any; Le otherwise.
    const size_t lc = c.size() > 5 ? c[4] : 0;
    if (c.size() > 5 && c.size() != 5 + lc) return word(kWrongLength);
    const auto data = c.subspan(c.size() > 5 ? 5 : c.size());
    switch (ins) {
    case 0xCA: { // GET DATA
        if (p2 != 0) return word(kBadP1P2);
        if (p1 == 0x00) return withSw(card.uid(), kOk);
        if (p1 == 0x01 && card.protocol())
            return withSw(historicalBytesOfAts(card.protocol()->answerToSelect()), kOk);
        return word(kNoFunction);
    }
    case 0x82: { // LOAD KEYS into a volatile slot
        if (lc != 6) return word(kWrongLength);
        if (p1 != 0x00 || p2 >= keySlots_.size()) return word(kBadP1P2);
        std::copy(data.begin(), data.end(), keySlots_[p2].begin());
        return word(kOk);
    }
    case 0x86: { // GENERAL AUTHENTICATE: 01, block (two bytes), key type, key slot
        if (lc != 5 || data[0] != 0x01) return word(kWrongLength);
        const int block = data[1] << 8 | data[2];
        const uint8_t type = data[3], slot = data[4];
        if ((type != 0x60 && type != 0x61) || slot >= keySlots_.size()) return word(kBadP1P2);
        const int sector = card.sectorOfBlock(block);
        if (sector < 0 || card.authenticate(sector, type == 0x61, keySlots_[slot]) != VQ_OK) return refuse();
        return word(kOk);
    }
    case 0xB0: { // READ BINARY
        if (c.size() != 5 || p1 != 0) return word(kWrongLength);
        const size_t le = c[4] == 0 ? 16 : c[4];
        Block block{};
        if (le > block.size())
            return word(kWrongLength); // asked for more than a block: the card is left alone
        if (card.read(p2, block) != VQ_OK) return refuse();
        return withSw(Bytes(block.begin(), block.begin() + static_cast<ptrdiff_t>(le)), kOk);
    }
    case 0xD6: { // UPDATE BINARY: 16 bytes, or a page of 4 on an Ultralight
        if (p1 != 0) return word(kBadP1P2);
        const bool page = card.kind() == CardKind::Ultralight;
        if (lc != (page ? 4u : 16u)) return word(kWrongLength);
        Block block{};
        std::copy(data.begin(), data.end(), block.begin());
        return card.write(p2, block) == VQ_OK ? word(kOk) : refuse();
    }
    case 0xB1: { // read value block
        if (c.size() != 5 || p1 != 0 || c[4] != 4) return word(kWrongLength);
        int32_t value = 0;
        if (card.readValue(p2, value) != VQ_OK) return refuse();
        const auto u = static_cast<uint32_t>(value);
        return withSw({static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                       static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)},
                      kOk);
    }
    case 0xD7: { // value block operation: 00 store, 01 increment, 02 decrement, then the value
        if (lc != 5 || p1 != 0) return word(kWrongLength);
        const int32_t value = bigEndian(data.subspan(1));
        Status st = VQ_ERR_ARG;
        if (data[0] == 0x00) st = card.initValue(p2, value);
        if (data[0] == 0x01 || data[0] == 0x02) st = card.addValue(p2, value, data[0] == 0x01);
        if (data[0] > 0x02) return word(kBadP1P2);
        return st == VQ_OK ? word(kOk) : refuse();
    }
    default:
        return word(kNoInstruction);
    }
}

} // namespace vqemu
