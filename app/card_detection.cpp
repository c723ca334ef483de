#include "app/card_detection.h"

#include "vqrf32.h"

namespace app {

namespace {

constexpr std::uint8_t kIdleCardsOnly = 0;
constexpr std::uint16_t kClassicTag = 0x0004;
constexpr std::uint8_t kFm11rf32Size = 0x53;

} // namespace

CardDetection detectCardType(std::int32_t readerHandle) {
    using Outcome = CardDetection::Outcome;
    std::uint16_t tagType = 0;
    // SHC1102 cards answer only their own request.
    if (vq_request(readerHandle, kIdleCardsOnly, &tagType) != VQ_OK &&
        vq_request_shc1102(readerHandle, kIdleCardsOnly, &tagType) != VQ_OK)
        return {Outcome::NoCard};

    const auto type = cardTypeForTag(tagType);
    if (!type) return {Outcome::UnknownTag};
    if (tagType != kClassicTag) return {Outcome::Detected, *type};

    // MIFARE One and FM11RF32 share the tag type; the selection's size tells them apart.
    std::uint32_t serial = 0;
    vq_anticoll(readerHandle, 0, &serial); // a failure shows in the selection
    std::uint8_t size = 0;
    if (vq_select(readerHandle, serial, &size) != VQ_OK) return {Outcome::SelectFailed};
    return {Outcome::Detected, size == kFm11rf32Size ? CardType::Fm11rf32 : CardType::MifareOne};
}

} // namespace app
