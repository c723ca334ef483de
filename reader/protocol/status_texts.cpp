#include "vqproto/status_texts.h"

#include "vqrf32.h"

#include <array>
#include <utility>

namespace vq {

static_assert(kLastStatus == VQ_ERR_OVERFLOW);

namespace {

constexpr std::array<std::pair<int32_t, const char*>, 16> kMeanings{{
    {VQ_OK, "success"},
    {VQ_NO_CARD, "no card in the field"},
    {VQ_ERR_AUTH, "the card refused the key"},
    {VQ_ERR_ACCESS, "the card's access bits forbid it"},
    {VQ_ERR_NOT_VALUE, "the block holds no valid value"},
    {VQ_ERR_ARG, "bad argument"},
    {VQ_ERR_NOT_SELECTED, "no card selected or the sector not authenticated"},
    {VQ_ERR_NOT_SUPPORTED, "not supported by this card or reader"},
    {VQ_ERR_LINK, "the reader did not answer (link failure)"},
    {VQ_ERR_HANDLE, "the reader is not open"},
    {VQ_ERR_OVERFLOW, "the value would leave the 32-bit range"},
    {VQ_INIT_BAD_ARG, "bad port number or baud rate"},
    {VQ_INIT_NO_PORT, "the port cannot be opened"},
    {VQ_INIT_NO_ANSWER, "no reader answered"},
    {VQ_INIT_TOO_MANY, "too many readers are open"},
    {VQ_INIT_INCOMPATIBLE, "the reader speaks another protocol generation"},
}};

} // namespace

const char* statusMeaning(int32_t value) {
    for (const auto& [code, meaning] : kMeanings)
        if (code == value) return meaning;
    return nullptr;
}

} // namespace vq
