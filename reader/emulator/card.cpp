#include "card.h"

#include "classic_card.h"
#include "pro_card.h"
#include "ultralight_card.h"
#include "vqrf32.h"
#include "word_card.h"

namespace vqemu {

namespace {

std::vector<uint8_t> uidFromSerial(CardKind kind, uint32_t serial) {
    if (serial == 0) serial = kDefaultSerial;
    std::vector<uint8_t> uid{static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                             static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24)};
    if (Card::hasSevenByteSerial(kind)) {
        // Seven bytes: the manufacturer code first, then the four given bytes and two more.
        uid.insert(uid.begin(), 0x04);
        uid.push_back(static_cast<uint8_t>(uid[1] ^ uid[2]));
        uid.push_back(static_cast<uint8_t>(uid[3] ^ uid[4]));
    }
    return uid;
}

} // namespace

Card::Card(CardKind kind, std::vector<uint8_t> uid) : kind_(kind), uid_(std::move(uid)) {}

uint16_t Card::tagType() const {
    return tagTypeOverride ? *tagTypeOverride : common::cardFamily(kind_).tagType;
}

uint8_t Card::sak() const {
    return common::cardFamily(kind_).size;
}

uint32_t Card::serial(int lvl) const {
    std::array<uint8_t, 4> b{};
    if (!cascaded()) {
        std::copy(uid_.begin(), uid_.begin() + 4, b.begin());
    } else if (lvl == 1) {
        b = {0x88, uid_[0], uid_[1], uid_[2]}; // cascade tag, then the first three bytes
    } else {
        std::copy(uid_.begin() + 3, uid_.end(), b.begin());
    }
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
}

Status Card::authenticate(int, bool, const Key&) {
    return VQ_ERR_NOT_SUPPORTED;
}
Status Card::read(int, Block&) {
    return VQ_ERR_NOT_SUPPORTED;
}
Status Card::write(int, const Block&) {
    return VQ_ERR_NOT_SUPPORTED;
}
Status Card::readValue(int, int32_t&) {
    return VQ_ERR_NOT_SUPPORTED;
}
Status Card::initValue(int, int32_t) {
    return VQ_ERR_NOT_SUPPORTED;
}
Status Card::addValue(int, int32_t, bool) {
    return VQ_ERR_NOT_SUPPORTED;
}

std::unique_ptr<Card> makeCard(CardKind kind, uint32_t serial) {
    auto uid = uidFromSerial(kind, serial);
    if (ClassicCard::isClassic(kind)) return std::make_unique<ClassicCard>(kind, uid);
    if (kind == CardKind::Ultralight) return std::make_unique<UltralightCard>(uid);
    if (ProCard::isPro(kind)) return std::make_unique<ProCard>(kind, uid);
    if (WordCard::isWordCard(kind)) return WordCard::make(kind, uid);
    return std::make_unique<Card>(kind, uid);
}

size_t imageSize(CardKind kind) {
    if (kind == CardKind::Ultralight) return UltralightCard::kImageSize;
    if (WordCard::isWordCard(kind)) return WordCard::kImageSize;
    if (ClassicCard::isClassic(kind)) return ClassicCard::blockCountOf(kind) * 16u;
    return 0;
}

std::unique_ptr<Card> makeCard(CardKind kind, std::span<const uint8_t> image) {
    if (imageSize(kind) == 0 || image.size() != imageSize(kind)) return nullptr;
    if (kind == CardKind::Ultralight) return std::make_unique<UltralightCard>(image);
    if (WordCard::isWordCard(kind)) return WordCard::make(kind, image);
    return std::make_unique<ClassicCard>(kind, image);
}

} // namespace vqemu
