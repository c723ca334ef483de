// The card families the dialogs tell apart, as the session holds them, and
// how each is named in the status bar.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace app {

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

// Pane text after the operator chose the type.
QString chosenCardTypeText(CardType type);
// Pane text after the type was detected on the reader; differs only for Ultralight.
QString detectedCardTypeText(CardType type);

// The family a card request's tag type stands for. 0x0004 gives MifareOne:
// only the selection tells it from an FM11RF32 card.
std::optional<CardType> cardTypeForTag(std::uint16_t tagType);

} // namespace app
