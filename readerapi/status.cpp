#include "readerapi/status.h"

#include "vqrf32.h"

#include <array>
#include <utility>

namespace readerapi {

static_assert(status::kOk == VQ_OK && status::kNoCard == VQ_NO_CARD && status::kRefused == VQ_ERR_AUTH &&
              status::kAccessDenied == VQ_ERR_ACCESS && status::kNotAValue == VQ_ERR_NOT_VALUE &&
              status::kBadArgument == VQ_ERR_ARG && status::kNotSelected == VQ_ERR_NOT_SELECTED &&
              status::kNotSupported == VQ_ERR_NOT_SUPPORTED && status::kLinkFailure == VQ_ERR_LINK &&
              status::kNotOpen == VQ_ERR_HANDLE && status::kOverflow == VQ_ERR_OVERFLOW);

namespace {

constexpr std::array<const char*, status::kOverflow + 1> kMeanings{
    "success",
    "no card in the field",
    "the card refused the key",
    "the card's access bits forbid it",
    "the block holds no valid value",
    "bad argument",
    "no card selected or the sector not authenticated",
    "not supported by this card or reader",
    "the reader did not answer (link failure)",
    "the reader is not open",
    "the value would leave the 32-bit range",
};

constexpr std::array<std::pair<std::int32_t, const char*>, 5> kOpenFailures{{
    {VQ_INIT_BAD_ARG, "bad port number or baud rate"},
    {VQ_INIT_NO_PORT, "the port cannot be opened"},
    {VQ_INIT_NO_ANSWER, "no reader answered"},
    {VQ_INIT_TOO_MANY, "too many readers are open"},
    {VQ_INIT_INCOMPATIBLE, "the reader speaks another protocol generation"},
}};

} // namespace

std::string statusMeaning(Status status) {
    if (status < 0 || static_cast<std::size_t>(status) >= kMeanings.size()) return {};
    return kMeanings[static_cast<std::size_t>(status)];
}

std::string statusText(Status status) {
    const std::string number = "status " + std::to_string(status);
    const std::string meaning = statusMeaning(status);
    return meaning.empty() ? number : meaning + " (" + number + ")";
}

std::string openFailureText(std::int32_t result) {
    for (const auto& [code, meaning] : kOpenFailures)
        if (code == result) return std::string(meaning) + " (" + std::to_string(result) + ")";
    return "open failed (" + std::to_string(result) + ")";
}

} // namespace readerapi
