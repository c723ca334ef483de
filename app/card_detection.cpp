#include "app/card_detection.h"

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

CardDetection detectCardType(const readerapi::Reader& reader) {
    using Outcome = CardDetection::Outcome;
    // SHC1102 cards answer only their own request.
    auto tag = reader.request(readerapi::RequestMode::IdleOnly);
    if (!tag) tag = reader.requestShc1102(readerapi::RequestMode::IdleOnly);
    if (!tag) return {Outcome::NoCard};

    const auto type = common::typeForTag(*tag);
    if (!type) return {Outcome::UnknownTag};
    if (*tag != common::kSharedTagType) return {Outcome::Detected, *type};

    // A failed anticollision shows in the selection, which then gets serial 0.
    const std::uint32_t serial = reader.anticoll().valueOr(0);
    const auto size = reader.select(serial);
    if (!size) return {Outcome::SelectFailed};
    return {Outcome::Detected, common::typeForSelection(*size)};
}

} // namespace app
