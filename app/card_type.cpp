#include "app/card_type.h"

#include <array>

namespace app {

namespace {

struct Family {
    std::uint16_t tagType;
    const char* name; // as chosen; detection shows it the same but for Ultralight
};

// Indexed by CardType.
constexpr std::array<Family, 9> kFamilies{{
    {0x0004, "MIFARE ONE"},
    {0x0010, "MIFARE LIGHT"},
    {0x0002, "MIFARE1 S70"},
    {0x0008, "MIFARE1 PRO"},
    {0x3300, "SHC1102"},
    {0x0344, "MIFARE1 DES"},
    {0x0044, "MF ULTRA LIGHT"},
    {0x0004, "FM11RF32"},
    {0x0005, "FM11RF005"},
}};

const Family& family(CardType type) {
    return kFamilies.at(static_cast<std::size_t>(type));
}

} // namespace

QString chosenCardTypeText(CardType type) {
    return QStringLiteral("Current Card Type:") + QString::fromLatin1(family(type).name);
}

QString detectedCardTypeText(CardType type) {
    if (type == CardType::Ultralight) return QStringLiteral("Current Card Type:MF Ultra Light");
    return chosenCardTypeText(type);
}

std::optional<CardType> cardTypeForTag(std::uint16_t tagType) {
    // The first match, so 0x0004 gives MifareOne rather than Fm11rf32.
    for (std::size_t i = 0; i < kFamilies.size(); ++i) {
        if (kFamilies[i].tagType == tagType) return static_cast<CardType>(i);
    }
    return std::nullopt;
}

} // namespace app
