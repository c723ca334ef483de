// Finds out which card family is on the reader, from the card request's tag
// type and, for tag type 0x0004, the size the selection reports.
#pragma once

#include "app/card_type.h"

#include <cstdint>

namespace app {

struct CardDetection {
    enum class Outcome {
        Detected,
        NoCard,       // neither request answered
        SelectFailed, // tag type 0x0004, but the card could not be selected
        UnknownTag,
    };

    Outcome outcome = Outcome::NoCard;
    CardType type = CardType::MifareOne; // valid when Detected
};

CardDetection detectCardType(std::int32_t readerHandle);

} // namespace app
