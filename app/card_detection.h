// Finds out which card family is on the reader, from the card request's tag
// type and, for the tag type two families share, the size the selection reports.
#pragma once

#include "readerapi/reader.h"
#include "session/card_type.h"

namespace app {

struct CardDetection {
    enum class Outcome {
        Detected,
        NoCard,       // neither request answered
        SelectFailed, // the shared tag type, but the card could not be selected
        UnknownTag,
    };

    Outcome outcome = Outcome::NoCard;
    common::CardType type = common::CardType::MifareOne; // valid when Detected
};

CardDetection detectCardType(const readerapi::Reader& reader);

} // namespace app
