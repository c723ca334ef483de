#include "readerapi/trace.h"

#include "vqrf32.h"

namespace readerapi {

bool startTrace(const std::string& path, bool keepKeys) {
    return vq_trace_start(path.c_str(), keepKeys ? 1 : 0) == VQ_OK;
}

void stopTrace() {
    vq_trace_stop();
}

} // namespace readerapi
