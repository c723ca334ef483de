#include "ultralight_card.h"

#include "vqrf32.h"

#include <algorithm>

namespace vqemu {

namespace {

constexpr int kLockPage = 2;
constexpr int kOtpPage = 3;

// The two lock bytes as one 16-bit mask, lock byte 0 low, lock byte 1 high.
constexpr uint16_t kLockOtp = 1u << 3;
constexpr uint16_t kBlockLockOtp = 1u << 0;
constexpr uint16_t kBlockLock9to4 = 1u << 1;
constexpr uint16_t kBlockLock15to10 = 1u << 2;
constexpr uint16_t kLocks7to4 = 0x00F0;
constexpr uint16_t kLocks9to8 = 0x0300;
constexpr uint16_t kLocks15to10 = 0xFC00;

// Page n's lock bit is bit n of the mask: L4-L7 in lock byte 0, L8-L15 in lock byte 1.
uint16_t lockBitOf(int page) {
    return static_cast<uint16_t>(1u << page);
}

// The lock bits a set block-locking bit keeps as they are.
uint16_t frozenBits(uint16_t locks) {
    uint16_t frozen = 0;
    if (locks & kBlockLockOtp) frozen |= kLockOtp;
    if (locks & kBlockLock9to4) frozen |= kLocks7to4 | kLocks9to8;
    if (locks & kBlockLock15to10) frozen |= kLocks15to10;
    return frozen;
}

} // namespace

UltralightCard::UltralightCard(const std::vector<uint8_t>& uid) : Card(CardKind::Ultralight, uid) {
    Page& p0 = page(0);
    std::copy(uid.begin(), uid.begin() + 3, p0.begin());
    p0[3] = static_cast<uint8_t>(0x88 ^ uid[0] ^ uid[1] ^ uid[2]); // the cascade tag counts too
    std::copy(uid.begin() + 3, uid.begin() + 7, page(1).begin());
    Page& p2 = page(kLockPage);
    p2[0] = static_cast<uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]);
    p2[1] = 0x48; // internal byte as delivered
}

UltralightCard::UltralightCard(std::span<const uint8_t> image)
    : Card(CardKind::Ultralight, {image[0], image[1], image[2], image[4], image[5], image[6], image[7]}) {
    for (size_t i = 0; i < pages_.size(); ++i)
        std::copy_n(image.begin() + static_cast<ptrdiff_t>(kPageSize * i), kPageSize, pages_[i].begin());
}

std::optional<Block> UltralightCard::storedBlock(int p) {
    if (!validPage(p)) return std::nullopt;
    Block out{};
    std::copy(page(p).begin(), page(p).end(), out.begin());
    return out;
}

bool UltralightCard::storeBlock(int p, const Block& data) {
    if (!validPage(p)) return false;
    if (std::any_of(data.begin() + kPageSize, data.end(), [](uint8_t x) { return x != 0; })) return false;
    std::copy_n(data.begin(), kPageSize, page(p).begin());
    return true;
}

Status UltralightCard::read(int p, Block& out) {
    if (!validPage(p)) return VQ_ERR_ARG;
    for (int i = 0; i < 4; ++i)
        std::copy(page((p + i) % kPages).begin(), page((p + i) % kPages).end(), out.begin() + kPageSize * i);
    return VQ_OK;
}

Status UltralightCard::write(int p, const Block& data) {
    if (!validPage(p)) return VQ_ERR_ARG;
    if (p < kLockPage) return VQ_ERR_ACCESS; // serial number, fixed at manufacture
    uint8_t* lockBytes = page(kLockPage).data() + 2;
    const auto locks = static_cast<uint16_t>(lockBytes[0] | lockBytes[1] << 8);
    if (p == kLockPage) {
        // Lock bits are only ever set, and those a block-locking bit froze stay as they are.
        const auto wanted = static_cast<uint16_t>(data[2] | data[3] << 8);
        const auto result = static_cast<uint16_t>(locks | (wanted & ~frozenBits(locks)));
        lockBytes[0] = static_cast<uint8_t>(result);
        lockBytes[1] = static_cast<uint8_t>(result >> 8);
        return VQ_OK;
    }
    if (p == kOtpPage) {
        if (locks & kLockOtp) return VQ_ERR_ACCESS;
        Page& otp = page(kOtpPage);
        for (size_t i = 0; i < otp.size(); ++i)
            otp[i] = static_cast<uint8_t>(otp[i] | data[i]);
        return VQ_OK;
    }
    if (locks & lockBitOf(p)) return VQ_ERR_ACCESS;
    std::copy_n(data.begin(), kPageSize, page(p).begin());
    return VQ_OK;
}

} // namespace vqemu
