// Why the calling thread's last vq_init failed, as the library tells it.
#pragma once

#include "vqrf32.h"

#include <string>

inline std::string openFailureText() {
    char text[VQ_OPEN_FAILURE_SIZE];
    if (vq_open_failure(text, sizeof text) != VQ_OK) return "(vq_open_failure failed)";
    return text;
}
