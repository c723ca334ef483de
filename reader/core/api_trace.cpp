// The protocol trace's switch and the exchanges' watcher, extensions beside the operations.
#include "exchange_watch.h"
#include "trace.h"
#include "vqrf32.h"

#include <cstdio>

extern "C" {

int16_t vq_trace_start(const char* path, uint8_t keepKeys) {
    if (!path || !*path) {
        vq::Trace::instance().stop();
        return VQ_ERR_ARG;
    }
    if (auto why = vq::Trace::instance().start(path, keepKeys == 1); !why.empty()) {
        std::fprintf(stderr, "vqrf32: cannot write the trace %s: %s\n", path, why.c_str());
        return VQ_ERR_ARG;
    }
    return VQ_OK;
}

int16_t vq_trace_stop(void) {
    return vq::Trace::instance().stop() ? VQ_OK : VQ_ERR_ARG;
}

int16_t vq_trace_flush(void) {
    vq::Trace::instance().flush();
    return VQ_OK;
}

int16_t vq_trace_limit(uint32_t files, uint64_t bytesPerFile) {
    return vq::Trace::instance().limit({files, bytesPerFile}) ? VQ_OK : VQ_ERR_ARG;
}

int16_t vq_trace_dropped(uint64_t* exchanges) {
    if (!exchanges) return VQ_ERR_ARG;
    *exchanges = vq::Trace::instance().dropped();
    return VQ_OK;
}

int16_t vq_trace_watch(vq_watcher watcher, void* context) {
    vq::ExchangeWatch::instance().set(watcher, context);
    return VQ_OK;
}

} // extern "C"
