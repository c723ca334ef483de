#include "readerapi/trace.h"

#include "vqrf32.h"

namespace readerapi {

bool startTrace(const std::string& path, bool keepKeys) {
    return vq_trace_start(path.c_str(), keepKeys ? 1 : 0) == VQ_OK;
}

bool stopTrace() {
    return vq_trace_stop() == VQ_OK;
}

void flushTrace() {
    vq_trace_flush();
}

bool limitTrace(std::uint32_t files, std::uint64_t bytesPerFile) {
    return vq_trace_limit(files, bytesPerFile) == VQ_OK;
}

std::uint64_t traceDropped() {
    std::uint64_t exchanges = 0;
    return vq_trace_dropped(&exchanges) == VQ_OK ? exchanges : 0;
}

} // namespace readerapi
