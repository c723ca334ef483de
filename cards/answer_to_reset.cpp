#include "cards/answer_to_reset.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cards {

namespace {

std::string hexByte(std::uint8_t b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += hexByte(b);
    }
    return out;
}

// Frame sizes by FSCI (and a Type B card's maximum frame size code); codes
// above 8 are reserved and taken as 256.
constexpr std::array<int, 9> kFrameSizes = {16, 24, 32, 40, 48, 64, 96, 128, 256};

int frameSize(unsigned code) {
    return kFrameSizes[std::min<std::size_t>(code, kFrameSizes.size() - 1)];
}

std::string hexRun(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes)
        out += hexByte(b);
    return out;
}

// Clock rate conversion factor and baud rate adjustment factor of TA1 (0: reserved).
constexpr std::array<int, 16> kFi = {372, 372, 558, 744,  1116, 1488, 1860, 0,
                                     0,   512, 768, 1024, 1536, 2048, 0,    0};
constexpr std::array<int, 16> kDi = {0, 1, 2, 4, 8, 16, 32, 64, 12, 20, 0, 0, 0, 0, 0, 0};

std::string factor(const char* name, int value) {
    return value ? std::string(name) + " " + std::to_string(value) : std::string(name) + " reserved";
}

std::string interfaceText(const std::vector<InterfaceByte>& bytes, bool atr) {
    std::string out;
    for (const InterfaceByte& b : bytes) {
        if (!out.empty()) out += ' ';
        out += b.name + "=" + hexByte(b.value);
        if (atr && b.name == "TA1")
            out += " (" + factor("Fi", kFi[b.value >> 4]) + ", " + factor("Di", kDi[b.value & 0x0F]) + ")";
        if (!atr && b.name == "TB")
            out += " (FWI " + std::to_string(b.value >> 4) + ", SFGI " + std::to_string(b.value & 0x0F) + ")";
    }
    return out;
}

std::string historicalText(const std::vector<std::uint8_t>& bytes) {
    return bytes.empty() ? "no historical bytes" : "historical bytes " + hexBytes(bytes);
}

} // namespace

AnswerToReset AnswerToReset::decode(std::span<const std::uint8_t> bytes) {
    AnswerToReset atr;
    auto fail = [&atr](std::string why) {
        atr.error_ = std::move(why);
        return atr;
    };
    if (bytes.empty()) return fail("empty answer to reset");
    if (bytes[0] == 0x3B)
        atr.convention_ = Convention::Direct;
    else if (bytes[0] == 0x3F)
        atr.convention_ = Convention::Inverse;
    else
        return fail("TS " + hexByte(bytes[0]) + " is neither 3B nor 3F");
    if (bytes.size() < 2) return fail("the answer to reset ends before T0");

    std::size_t i = 1;
    std::uint8_t indicator = bytes[i] >> 4; // which of TA, TB, TC, TD follow
    const std::size_t historicalCount = bytes[i] & 0x0F;
    ++i;
    bool needsCheck = false;
    for (int level = 1; indicator; ++level) {
        std::uint8_t next = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(indicator & (1 << bit))) continue;
            if (i >= bytes.size()) return fail("the answer to reset ends inside its interface bytes");
            const std::uint8_t value = bytes[i++];
            atr.interfaceBytes_.push_back({std::string("T") + "ABCD"[bit] + std::to_string(level), value});
            if (bit == 3) {
                next = value >> 4;
                const int protocol = value & 0x0F;
                if (protocol != 0) needsCheck = true;
                bool known = false;
                for (int p : atr.protocols_)
                    known = known || p == protocol;
                if (!known && protocol != 15) atr.protocols_.push_back(protocol);
            }
        }
        indicator = next;
    }
    if (atr.protocols_.empty()) atr.protocols_.push_back(0);

    if (bytes.size() - i < historicalCount)
        return fail("T0 announces " + std::to_string(historicalCount) +
                    " historical bytes, the answer holds " + std::to_string(bytes.size() - i));
    atr.historical_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                           bytes.begin() + static_cast<std::ptrdiff_t>(i + historicalCount));
    i += historicalCount;

    if (needsCheck) {
        if (i >= bytes.size()) return fail("the check byte TCK is missing");
        std::uint8_t sum = 0;
        for (std::size_t k = 1; k <= i; ++k)
            sum ^= bytes[k];
        atr.tck_ = bytes[i++];
        atr.tckCorrect_ = sum == 0;
    }
    if (i < bytes.size())
        return fail(std::to_string(bytes.size() - i) + " byte(s) after the end of the answer to reset");
    return atr;
}

std::string AnswerToReset::describe() const {
    if (!valid()) return "ATR not understood: " + error_;
    std::string out = "ATR: ";
    out += convention_ == Convention::Direct ? "direct convention" : "inverse convention";
    out += "; ";
    for (std::size_t k = 0; k < protocols_.size(); ++k)
        out += (k ? ", T=" : "T=") + std::to_string(protocols_[k]);
    if (!interfaceBytes_.empty()) out += "; " + interfaceText(interfaceBytes_, true);
    out += "; " + historicalText(historical_);
    if (tck_) {
        out += "; TCK " + hexByte(*tck_) + (tckCorrect_ ? " correct" : " wrong");
    }
    return out;
}

AnswerToSelect AnswerToSelect::decode(std::span<const std::uint8_t> bytes) {
    AnswerToSelect ats;
    auto fail = [&ats](std::string why) {
        ats.error_ = std::move(why);
        return ats;
    };
    if (bytes.empty()) return fail("empty answer to select");
    const std::size_t length = bytes[0];
    if (length != bytes.size())
        return fail("TL says " + std::to_string(length) + " bytes, the answer holds " +
                    std::to_string(bytes.size()));
    ats.maxFrameSize_ = 32; // no T0: the default FSCI 2
    if (length == 1) return ats;

    const std::uint8_t t0 = bytes[1];
    ats.maxFrameSize_ = frameSize(t0 & 0x0F);
    std::size_t i = 2;
    for (int bit = 0; bit < 3; ++bit) {
        if (!(t0 & (0x10 << bit))) continue;
        if (i >= bytes.size()) return fail("the answer to select ends inside its interface bytes");
        ats.interfaceBytes_.push_back({std::string("T") + "ABC"[bit], bytes[i++]});
    }
    ats.historical_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
    return ats;
}

std::string AnswerToSelect::describe() const {
    if (!valid()) return "ATS not understood: " + error_;
    std::string out = "ATS: frames up to " + std::to_string(maxFrameSize_) + " bytes";
    if (!interfaceBytes_.empty()) out += "; " + interfaceText(interfaceBytes_, false);
    return out + "; " + historicalText(historical_);
}

std::string describeTypeBAnswer(std::span<const std::uint8_t> bytes) {
    // 50, identifier:4, application data:4, protocol info:3
    constexpr std::size_t kSize = 12;
    if (bytes.size() < kSize)
        return "ATQB not understood: " + std::to_string(bytes.size()) + " bytes, fewer than 12";
    if (bytes[0] != 0x50) return "ATQB not understood: it starts with " + hexByte(bytes[0]) + ", not 50";
    const std::uint8_t frameAndType = bytes[10];
    return "ATQB: identifier " + hexRun(bytes.subspan(1, 4)) + "; application data " +
           hexRun(bytes.subspan(5, 4)) + "; frames up to " + std::to_string(frameSize(frameAndType >> 4)) +
           " bytes; " + ((frameAndType & 0x01) ? "ISO/IEC 14443-4" : "not ISO/IEC 14443-4");
}

} // namespace cards
