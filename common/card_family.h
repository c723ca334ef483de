// The card families the program and the emulated reader know: their codes,
// how the program names them, what they answer to a card request and a
// selection, and how many sectors and key rows they have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace common {

enum class CardType : int {
    MifareOne = 0,
    MifareLight = 1,
    MifareS70 = 2,
    MifarePro = 3,
    Shc1102 = 4,
    MifareDes = 5,
    Ultralight = 6,
    Fm11rf32 = 7,
    Fm11rf005 = 8,
};

struct CardFamily {
    CardType type;
    const char* shortName;    // as the emulated reader's field configuration names it
    const char* menuText;     // the command that chooses the type, with its mnemonic
    const char* chosenName;   // status-bar name when the operator chose the type
    const char* detectedName; // status-bar name when detection found it
    std::uint16_t tagType;    // answer to a card request
    std::uint8_t size;        // answer to the selection (SAK)
    bool sevenByteSerial;     // found through two cascade levels
    int sectors;              // 0: no sector layout
    int keyRows;              // sector keys shown, downloaded and kept in key files
};

// Indexed by the type's code.
inline constexpr std::array<CardFamily, 9> kCardFamilies{{
    {CardType::MifareOne, "m1", "MIFARE ONE(&O)", "MIFARE ONE", "MIFARE ONE", 0x0004, 0x08, false, 16, 16},
    {CardType::MifareLight, "light", "MIFARE LIGHT(&L)", "MIFARE LIGHT", "MIFARE LIGHT", 0x0010, 0x01, false,
     0, 16},
    {CardType::MifareS70, "s70", "MIFARE S70(&S)", "MIFARE1 S70", "MIFARE1 S70", 0x0002, 0x18, false, 40, 40},
    {CardType::MifarePro, "pro", "MIFARE1 PRO(&P)", "MIFARE1 PRO", "MIFARE1 PRO", 0x0008, 0x20, false, 0, 16},
    {CardType::Shc1102, "shc1102", "SHC1102(&H)", "SHC1102", "SHC1102", 0x3300, 0x00, false, 0, 16},
    {CardType::MifareDes, "des", "MIFARE1 DES(&D)", "MIFARE1 DES", "MIFARE1 DES", 0x0344, 0x20, true, 0, 16},
    {CardType::Ultralight, "ultralight", "MF ULTRA LIGHT(&U)", "MF ULTRA LIGHT", "MF Ultra Light", 0x0044,
     0x00, true, 0, 16},
    {CardType::Fm11rf32, "fm11rf32", "FM11RF32(&F)", "FM11RF32", "FM11RF32", 0x0004, 0x53, false, 64, 64},
    {CardType::Fm11rf005, "fm11rf005", "FM11RF005(&G)", "FM11RF005", "FM11RF005", 0x0005, 0x00, false, 0, 16},
}};

constexpr const CardFamily& cardFamily(CardType type) {
    return kCardFamilies[static_cast<std::size_t>(type)];
}

// The family a card request's tag type stands for. 0x0004 gives MifareOne:
// only the selection's size tells it from FM11RF32 (see typeForSelection).
std::optional<CardType> typeForTag(std::uint16_t tagType);
// The family of a card that answered tag type 0x0004 and this size.
CardType typeForSelection(std::uint8_t size);
std::optional<CardType> typeForShortName(std::string_view name);

// The tag type that needs a selection to tell its families apart.
inline constexpr std::uint16_t kSharedTagType = 0x0004;

} // namespace common
