// Why the open in hand failed, told by the part that knows the cause: the
// link table, a link, the core. One text per thread, as errno is one; the
// core clears it when an open starts and vq_open_failure gives it.
#pragma once

#include <string>

namespace vq {

// The cause alone, without the device: "connection refused". The first
// cause told in an open stands; a later one is dropped.
void tellOpenFailure(std::string cause);
// The cause told since the last clear; empty when none was.
const std::string& openFailureCause();
void clearOpenFailure();

} // namespace vq
