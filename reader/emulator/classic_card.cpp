#include "classic_card.h"

#include "vqrf32.h"

#include <algorithm>
#include <cstring>

namespace vqemu {

using namespace common;

namespace {

bool isValueFormat(const Block& b) {
    for (int i = 0; i < 4; ++i)
        if (b[i] != b[i + 8] || static_cast<uint8_t>(~b[i]) != b[i + 4]) return false;
    return b[12] == b[14] && b[13] == b[15] && static_cast<uint8_t>(~b[12]) == b[13];
}

int32_t valueOf(const Block& b) {
    uint32_t v = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
    return static_cast<int32_t>(v);
}

Block valueBlock(int32_t value, uint8_t address) {
    Block b{};
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        b[i] = b[i + 8] = static_cast<uint8_t>(v >> (8 * i));
        b[i + 4] = static_cast<uint8_t>(~b[i]);
    }
    b[12] = b[14] = address;
    b[13] = b[15] = static_cast<uint8_t>(~address);
    return b;
}

bool allowed(Who rights, Who me) {
    return (rights & me) != 0;
}

} // namespace

bool ClassicCard::isClassic(CardKind kind) {
    return common::SectorLayout::of(kind).sectorCount() > 0;
}

int ClassicCard::blockCountOf(CardKind kind) {
    return common::SectorLayout::of(kind).blockCount();
}

ClassicCard::ClassicCard(CardKind kind, const std::vector<uint8_t>& uid)
    : Card(kind, uid), layout_(common::SectorLayout::of(kind)),
      blocks_(static_cast<size_t>(layout_.blockCount())) {
    Block& b0 = blocks_[0];
    std::copy(uid.begin(), uid.begin() + 4, b0.begin());
    b0[4] = static_cast<uint8_t>(uid[0] ^ uid[1] ^ uid[2] ^ uid[3]); // check byte
    b0[5] = sak();
    b0[6] = static_cast<uint8_t>(tagType());
    b0[7] = static_cast<uint8_t>(tagType() >> 8);
    std::memcpy(b0.data() + 8, "TAPLAB26", 8);
    for (int s = 0; s < layout_.sectorCount(); ++s) {
        Block& t = blocks_[static_cast<size_t>(layout_.trailer(s))];
        std::copy(kDefaultKey.begin(), kDefaultKey.end(), t.begin());
        for (int i = 0; i < 4; ++i)
            t[6 + i] = static_cast<uint8_t>(kDefaultAccessBits >> (24 - 8 * i));
        std::copy(kDefaultKey.begin(), kDefaultKey.end(), t.begin() + 10);
    }
}

ClassicCard::ClassicCard(CardKind kind, std::span<const uint8_t> image)
    : Card(kind, std::vector<uint8_t>(image.begin(), image.begin() + 4)),
      layout_(common::SectorLayout::of(kind)), blocks_(static_cast<size_t>(layout_.blockCount())) {
    for (size_t i = 0; i < blocks_.size(); ++i)
        std::copy_n(image.begin() + static_cast<ptrdiff_t>(16 * i), 16, blocks_[i].begin());
}

Block* ClassicCard::block(int b) {
    return b >= 0 && b < blockCount() ? &blocks_[static_cast<size_t>(b)] : nullptr;
}

Status ClassicCard::authenticate(int sector, bool keyB, const Key& key) {
    authSector_ = -1;
    if (!layout_.hasSector(sector)) return VQ_ERR_ARG;
    const Block& t = trailerOf(sector);
    // A trailer whose access bits do not match their inverted copy blocks the sector for good.
    if (!decodeAccessBits(t[6], t[7], t[8])) return VQ_ERR_AUTH;
    if (!std::equal(key.begin(), key.end(), t.begin() + (keyB ? 10 : 0))) return VQ_ERR_AUTH;
    authSector_ = sector;
    authKeyB_ = keyB;
    return VQ_OK;
}

Status ClassicCard::prepare(int b, uint8_t& condition) const {
    if (b < 0 || b >= blockCount()) return VQ_ERR_ARG;
    int s = layout_.sectorOf(b);
    if (s != authSector_) return VQ_ERR_NOT_SELECTED;
    const Block& t = trailerOf(s);
    auto conditions = decodeAccessBits(t[6], t[7], t[8]);
    if (!conditions) return VQ_ERR_ACCESS;
    // Where key B can be read it is data, not a key: the card refuses every access after it.
    if (authKeyB_ && trailerRights((*conditions)[3]).keyBRead != Never) return VQ_ERR_ACCESS;
    condition = (*conditions)[static_cast<size_t>(layout_.accessGroup(b))];
    return VQ_OK;
}

Status ClassicCard::read(int b, Block& out) {
    uint8_t c = 0;
    if (Status st = prepare(b, c)) return st;
    const Block& stored = blocks_[static_cast<size_t>(b)];
    if (layout_.isTrailer(b)) {
        TrailerRights r = trailerRights(c);
        out = stored;
        std::fill(out.begin(), out.begin() + 6, 0); // key A is never readable
        if (!allowed(r.accessRead, me())) std::fill(out.begin() + 6, out.begin() + 10, 0);
        if (!allowed(r.keyBRead, me())) std::fill(out.begin() + 10, out.end(), 0);
        return VQ_OK;
    }
    if (!allowed(dataRights(c).read, me())) return VQ_ERR_ACCESS;
    out = stored;
    return VQ_OK;
}

Status ClassicCard::write(int b, const Block& data) {
    uint8_t c = 0;
    if (Status st = prepare(b, c)) return st;
    if (b == 0) return VQ_ERR_ACCESS; // manufacturer block
    Block& stored = blocks_[static_cast<size_t>(b)];
    if (layout_.isTrailer(b)) {
        // Each part of the trailer is written only where the conditions allow it.
        TrailerRights r = trailerRights(c);
        bool keyA = allowed(r.keyAWrite, me()), access = allowed(r.accessWrite, me()),
             keyB = allowed(r.keyBWrite, me());
        if (!keyA && !access && !keyB) return VQ_ERR_ACCESS;
        if (keyA) std::copy(data.begin(), data.begin() + 6, stored.begin());
        if (access) std::copy(data.begin() + 6, data.begin() + 10, stored.begin() + 6);
        if (keyB) std::copy(data.begin() + 10, data.end(), stored.begin() + 10);
        return VQ_OK;
    }
    if (!allowed(dataRights(c).write, me())) return VQ_ERR_ACCESS;
    stored = data;
    return VQ_OK;
}

Status ClassicCard::readValue(int b, int32_t& value) {
    uint8_t c = 0;
    if (Status st = prepare(b, c)) return st;
    if (b == 0 || layout_.isTrailer(b)) return VQ_ERR_NOT_VALUE;
    if (!allowed(dataRights(c).read, me())) return VQ_ERR_ACCESS;
    const Block& stored = blocks_[static_cast<size_t>(b)];
    if (!isValueFormat(stored)) return VQ_ERR_NOT_VALUE;
    value = valueOf(stored);
    return VQ_OK;
}

Status ClassicCard::initValue(int b, int32_t value) {
    uint8_t c = 0;
    if (Status st = prepare(b, c)) return st;
    if (b == 0 || layout_.isTrailer(b)) return VQ_ERR_NOT_VALUE;
    if (!allowed(dataRights(c).write, me())) return VQ_ERR_ACCESS;
    blocks_[static_cast<size_t>(b)] = valueBlock(value, static_cast<uint8_t>(b));
    return VQ_OK;
}

Status ClassicCard::addValue(int b, int32_t amount, bool increment) {
    uint8_t c = 0;
    if (Status st = prepare(b, c)) return st;
    if (b == 0 || layout_.isTrailer(b)) return VQ_ERR_NOT_VALUE;
    DataRights r = dataRights(c);
    // The result is transferred back into the block, which needs the transfer right too.
    bool ok = increment ? allowed(r.increment, me()) && allowed(r.decrementTransferRestore, me())
                        : allowed(r.decrementTransferRestore, me());
    if (!ok) return VQ_ERR_ACCESS;
    Block& stored = blocks_[static_cast<size_t>(b)];
    if (!isValueFormat(stored)) return VQ_ERR_NOT_VALUE;
    int64_t result =
        static_cast<int64_t>(valueOf(stored)) + (increment ? amount : -static_cast<int64_t>(amount));
    if (result < INT32_MIN || result > INT32_MAX) return VQ_ERR_OVERFLOW;
    stored = valueBlock(static_cast<int32_t>(result), stored[12]);
    return VQ_OK;
}

} // namespace vqemu
