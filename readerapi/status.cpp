#include "readerapi/status.h"

#include "vqrf32.h"

namespace readerapi {

static_assert(status::kOk == VQ_OK && status::kNoCard == VQ_NO_CARD && status::kRefused == VQ_ERR_AUTH &&
              status::kAccessDenied == VQ_ERR_ACCESS && status::kNotAValue == VQ_ERR_NOT_VALUE &&
              status::kBadArgument == VQ_ERR_ARG && status::kNotSelected == VQ_ERR_NOT_SELECTED &&
              status::kNotSupported == VQ_ERR_NOT_SUPPORTED && status::kLinkFailure == VQ_ERR_LINK &&
              status::kNotOpen == VQ_ERR_HANDLE && status::kOverflow == VQ_ERR_OVERFLOW);

std::string statusMeaning(Status status) {
    // The library's own texts; an open result is no status.
    return status < 0 ? std::string() : std::string(vq_status_text(status));
}

std::string statusText(Status status) {
    const std::string number = "status " + std::to_string(status);
    const std::string meaning = statusMeaning(status);
    return meaning.empty() ? number : meaning + " (" + number + ")";
}

std::string openFailureText(std::int32_t result, const std::string& cause) {
    const std::string number = " (" + std::to_string(result) + ")";
    if (!cause.empty()) return cause + number;
    const std::string meaning = vq_status_text(result);
    return (meaning.empty() ? std::string("open failed") : meaning) + number;
}

} // namespace readerapi
