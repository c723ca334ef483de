#include "vqproto/open_failure.h"

namespace vq {

namespace {

thread_local std::string cause;

} // namespace

void tellOpenFailure(std::string why) {
    if (cause.empty()) cause = std::move(why);
}

const std::string& openFailureCause() {
    return cause;
}

void clearOpenFailure() {
    cause.clear();
}

} // namespace vq
