#include "common/card_family.h"

#include <algorithm>

namespace common {

namespace {

static_assert(
    [] {
        for (std::size_t i = 0; i < kCardFamilies.size(); ++i)
            if (static_cast<std::size_t>(kCardFamilies[i].type) != i) return false;
        return true;
    }(),
    "kCardFamilies is indexed by the type's code");

} // namespace

std::optional<CardType> typeForTag(std::uint16_t tagType) {
    // The first match, so the shared tag type gives MifareOne rather than Fm11rf32.
    const auto it = std::ranges::find(kCardFamilies, tagType, &CardFamily::tagType);
    if (it == kCardFamilies.end()) return std::nullopt;
    return it->type;
}

CardType typeForSelection(std::uint8_t size) {
    return size == cardFamily(CardType::Fm11rf32).size ? CardType::Fm11rf32 : CardType::MifareOne;
}

std::optional<CardType> typeForShortName(std::string_view name) {
    const auto it = std::ranges::find(kCardFamilies, name,
                                      [](const CardFamily& f) { return std::string_view(f.shortName); });
    if (it == kCardFamilies.end()) return std::nullopt;
    return it->type;
}

} // namespace common
