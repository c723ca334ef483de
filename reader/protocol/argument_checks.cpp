#include "vqproto/argument_checks.h"

#include "common/baud_rates.h"
#include "vqrf32.h"

#include <algorithm>

namespace vq {

namespace {

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int digit(uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

} // namespace

bool validKeyMode(uint8_t mode) {
    return mode <= 2 || (mode >= 4 && mode <= 6);
}

bool validBaud(int32_t baud) {
    return std::find(common::kBaudRates.begin(), common::kBaudRates.end(), baud) != common::kBaudRates.end();
}

bool validReaderAddress(uint8_t address) {
    return address != kBroadcastAddress;
}

bool validFrameWaiting(uint8_t timeout) {
    return timeout <= 14;
}

bool validFrameSize(uint8_t size) {
    return size >= 16;
}

bool validTypeBSlots(uint8_t slots) {
    return slots <= 4;
}

bool validCid(uint8_t cid) {
    return cid <= 14;
}

bool validDisplayMode(uint8_t mode) {
    return mode <= 1;
}

bool validBrightness(uint8_t level) {
    return level <= 15;
}

bool validRfMode(uint8_t mode) {
    return mode == 0x41 || mode == 0x42 || mode == 0x31;
}

bool validRequestMode(uint8_t mode) {
    return mode <= 1;
}

bool validClock(std::span<const uint8_t> t) {
    if (t.size() != 14) return false;
    for (uint8_t c : t)
        if (digit(c) < 0) return false;
    auto two = [&](size_t i) { return digit(t[i]) * 10 + digit(t[i + 1]); };
    int year = 2000 + two(0), weekday = two(2), month = two(4), day = two(6);
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (weekday > 6 || month < 1 || month > 12 || two(8) > 23 || two(10) > 59 || two(12) > 59) return false;
    int dim = days[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
    return day >= 1 && day <= dim;
}

bool validSettingsRange(size_t offset, size_t length) {
    return offset <= VQ_SETTINGS_SIZE && length <= VQ_SETTINGS_SIZE - offset;
}

bool validEepromRange(int64_t offset, int64_t length) {
    return offset >= 0 && length >= 0 && offset + length <= VQ_EEPROM_SIZE;
}

bool validCpuSeat(uint8_t seat) {
    return seat >= kFirstCpuSeat && seat <= kLastCpuSeat;
}

bool validWordBlock(uint8_t block) {
    return block < kWordCardBlocks;
}

} // namespace vq
