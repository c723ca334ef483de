#include "iso7816_card.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace vqemu {

namespace {

constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kReadBinary = 0xB0;
constexpr uint8_t kUpdateBinary = 0xD6;
constexpr uint8_t kGetChallenge = 0x84;
constexpr uint8_t kGetResponse = 0xC0;

constexpr uint16_t kMasterFile = 0x3F00;

std::vector<uint8_t> statusOnly(uint16_t status) {
    return {static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
}

void putTlv(std::vector<uint8_t>& out, uint8_t tag, std::span<const uint8_t> value) {
    out.push_back(tag);
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

std::array<uint8_t, 2> be16(size_t v) {
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

} // namespace

uint16_t statusWord(std::span<const uint8_t> answer) {
    if (answer.size() < 2) return 0;
    return static_cast<uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
}

Iso7816Card::Iso7816Card(std::string_view label, uint32_t seed) : random_(seed ? seed : 0x2545F491u) {
    std::vector<uint8_t> text(16, ' ');
    std::copy_n(label.begin(), std::min(label.size(), text.size()), text.begin());
    std::vector<uint8_t> counting(240);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);
    files_ = {
        {kMasterFile, -1, true, {}, 0, true, {}},
        {0x0001, 0, false, {}, 1, true, std::move(text)},
        {0x1001, 0, true, {std::begin(kApplicationName), std::end(kApplicationName)}, 0, true, {}},
        {0x0101, 2, false, {}, 1, false, std::vector<uint8_t>(32, 0)},
        {0x0102, 2, false, {}, 2, false, std::move(counting)},
    };
}

void Iso7816Card::reset() {
    currentDf_ = 0;
    currentEf_ = -1;
    waiting_.clear();
}

std::vector<uint8_t> Iso7816Card::process(std::span<const uint8_t> apdu) {
    const std::vector<uint8_t> waiting = std::exchange(waiting_, {}); // only GET RESPONSE may take it
    if (apdu.size() < 4) return statusOnly(sw::kWrongLength);
    Command c{apdu[0], apdu[1], apdu[2], apdu[3], {}, false, 0};
    // The class first, then the instruction, then the lengths, as cards check them.
    if (c.cla != 0x00) return statusOnly(sw::kWrongClass);
    if (c.ins != kSelect && c.ins != kReadBinary && c.ins != kUpdateBinary && c.ins != kGetChallenge &&
        c.ins != kGetResponse)
        return statusOnly(sw::kUnknownInstruction);
    const auto body = apdu.subspan(4);
    if (body.size() == 1) {
        c.hasLe = true;
        c.ne = body[0] ? body[0] : 256;
    } else if (!body.empty()) {
        const size_t lc = body[0];
        // Lc 00 would begin an extended length, which these cards do not take.
        if (lc == 0 || (body.size() != 1 + lc && body.size() != 2 + lc)) return statusOnly(sw::kWrongLength);
        c.data = body.subspan(1, lc);
        if (body.size() == 2 + lc) {
            c.hasLe = true;
            c.ne = body.back() ? body.back() : 256;
        }
    }
    switch (c.ins) {
    case kSelect:
        return select(c);
    case kReadBinary:
        return readBinary(c);
    case kUpdateBinary:
        return updateBinary(c);
    case kGetChallenge:
        return getChallenge(c);
    default:
        waiting_ = waiting;
        return getResponse(c);
    }
}

int Iso7816Card::findChild(int dir, uint16_t id) const {
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].parent == dir && files_[i].id == id) return static_cast<int>(i);
    return -1;
}

std::vector<uint8_t> Iso7816Card::select(const Command& c) {
    if (c.p2 != 0x00 && c.p2 != 0x04 && c.p2 != 0x0C) return statusOnly(sw::kWrongP1P2);
    int found = -1;
    if (c.p1 == 0x00) {
        // By file identifier: the MF, a child of the current DF, the current
        // DF's parent, or a child of that parent.
        if (c.data.empty()) {
            found = 0;
        } else if (c.data.size() != 2) {
            return statusOnly(sw::kWrongLength);
        } else {
            const uint16_t id = static_cast<uint16_t>(c.data[0] << 8 | c.data[1]);
            const int parent = files_[static_cast<size_t>(currentDf_)].parent;
            if (id == kMasterFile)
                found = 0;
            else if ((found = findChild(currentDf_, id)) < 0 && parent >= 0)
                found = files_[static_cast<size_t>(parent)].id == id ? parent : findChild(parent, id);
        }
    } else if (c.p1 == 0x04) {
        // By DF name, whole or its first bytes.
        if (c.data.empty() || c.data.size() > 16) return statusOnly(sw::kWrongLength);
        for (size_t i = 0; i < files_.size() && found < 0; ++i) {
            const auto& name = files_[i].name;
            if (files_[i].dedicated && name.size() >= c.data.size() &&
                std::equal(c.data.begin(), c.data.end(), name.begin()))
                found = static_cast<int>(i);
        }
    } else {
        return statusOnly(sw::kWrongP1P2);
    }
    if (found < 0) return statusOnly(sw::kFileNotFound);

    const File& f = files_[static_cast<size_t>(found)];
    if (f.dedicated) {
        currentDf_ = found;
        currentEf_ = -1;
    } else {
        currentDf_ = f.parent;
        currentEf_ = found;
    }
    if (c.p2 == 0x0C) return statusOnly(sw::kOk);

    // The file's control information: FCI (6F) for P2 00, FCP (62) for P2 04.
    std::vector<uint8_t> inner;
    putTlv(inner, 0x83, be16(f.id));
    if (f.dedicated) {
        if (!f.name.empty()) putTlv(inner, 0x84, f.name);
    } else {
        putTlv(inner, 0x80, be16(f.data.size()));
        const uint8_t descriptor[] = {0x01}; // a transparent working EF
        putTlv(inner, 0x82, descriptor);
        if (f.sfi) {
            const uint8_t sfi[] = {static_cast<uint8_t>(f.sfi << 3)};
            putTlv(inner, 0x88, sfi);
        }
    }
    std::vector<uint8_t> fci;
    putTlv(fci, c.p2 == 0x04 ? 0x62 : 0x6F, inner);
    return answer(std::move(fci), sw::kOk, c);
}

uint16_t Iso7816Card::binaryTarget(const Command& c, int& ef, size_t& offset) {
    if (c.p1 & 0x80) {
        // P1 names a short EF identifier in the current DF, P2 is the offset.
        if (c.p1 & 0x60) return sw::kWrongP1P2;
        const uint8_t sfi = c.p1 & 0x1F;
        ef = -1;
        for (size_t i = 0; i < files_.size() && ef < 0; ++i)
            if (files_[i].parent == currentDf_ && !files_[i].dedicated && files_[i].sfi == sfi && sfi != 0)
                ef = static_cast<int>(i);
        if (ef < 0) return sw::kFileNotFound;
        currentEf_ = ef;
        offset = c.p2;
    } else {
        if (currentEf_ < 0) return sw::kNoCurrentEf;
        ef = currentEf_;
        offset = static_cast<size_t>(c.p1 << 8 | c.p2);
    }
    if (offset >= files_[static_cast<size_t>(ef)].data.size()) return sw::kOffsetOutside;
    return sw::kOk;
}

std::vector<uint8_t> Iso7816Card::readBinary(const Command& c) {
    if (!c.hasLe || !c.data.empty()) return statusOnly(sw::kWrongLength);
    int ef = -1;
    size_t offset = 0;
    if (uint16_t status = binaryTarget(c, ef, offset); status != sw::kOk) return statusOnly(status);
    const auto& data = files_[static_cast<size_t>(ef)].data;
    const size_t available = data.size() - offset;
    const size_t n = std::min(c.ne, available);
    // Le 00 asks for whatever there is; a longer Le that the file cannot fill says so.
    const uint16_t status = n < c.ne && c.ne != 256 ? sw::kEndOfFile : sw::kOk;
    auto first = data.begin() + static_cast<std::ptrdiff_t>(offset);
    return answer({first, first + static_cast<std::ptrdiff_t>(n)}, status, c);
}

std::vector<uint8_t> Iso7816Card::updateBinary(const Command& c) {
    if (c.hasLe || c.data.empty()) return statusOnly(sw::kWrongLength);
    int ef = -1;
    size_t offset = 0;
    if (uint16_t status = binaryTarget(c, ef, offset); status != sw::kOk) return statusOnly(status);
    File& f = files_[static_cast<size_t>(ef)];
    if (f.readOnly) return statusOnly(sw::kSecurity);
    if (c.data.size() > f.data.size() - offset) return statusOnly(sw::kNotEnoughSpace);
    std::copy(c.data.begin(), c.data.end(), f.data.begin() + static_cast<std::ptrdiff_t>(offset));
    return statusOnly(sw::kOk);
}

std::vector<uint8_t> Iso7816Card::getChallenge(const Command& c) {
    if (c.p1 != 0 || c.p2 != 0) return statusOnly(sw::kWrongP1P2);
    if (!c.hasLe || !c.data.empty() || c.ne != 8) return statusOnly(sw::kWrongLength);
    std::vector<uint8_t> challenge;
    for (int i = 0; i < 8; ++i) {
        // xorshift32: no two challenges of a card alike, the same sequence on every run.
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        challenge.push_back(static_cast<uint8_t>(random_ >> 24));
    }
    return answer(std::move(challenge), sw::kOk, c);
}

std::vector<uint8_t> Iso7816Card::getResponse(const Command& c) {
    if (c.p1 != 0 || c.p2 != 0) return statusOnly(sw::kWrongP1P2);
    if (!c.hasLe || !c.data.empty()) return statusOnly(sw::kWrongLength);
    if (waiting_.empty()) return statusOnly(sw::kConditions);
    std::vector<uint8_t> rest = std::move(waiting_);
    waiting_.clear();
    const size_t n = std::min({c.ne, kMaxAnswerData, rest.size()});
    std::vector<uint8_t> out(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
    if (rest.empty()) {
        out.push_back(0x90);
        out.push_back(0x00);
    } else {
        out.push_back(0x61);
        out.push_back(static_cast<uint8_t>(std::min<size_t>(rest.size(), 256))); // 00: 256 or more
        waiting_ = std::move(rest);
    }
    return out;
}

std::vector<uint8_t> Iso7816Card::answer(std::vector<uint8_t> data, uint16_t status, const Command& c) {
    const size_t room = c.hasLe ? std::min(c.ne, kMaxAnswerData) : 0;
    if (data.size() <= room) {
        data.push_back(static_cast<uint8_t>(status >> 8));
        data.push_back(static_cast<uint8_t>(status));
        return data;
    }
    // No room (a command without Le, or more than an answer carries): 61xx,
    // and GET RESPONSE takes the data.
    const uint8_t count = static_cast<uint8_t>(std::min<size_t>(data.size(), 256));
    waiting_ = std::move(data);
    return {0x61, count};
}

} // namespace vqemu
