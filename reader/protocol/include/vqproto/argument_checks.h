// Arguments whose validity does not depend on the reader's state: the library
// refuses them before sending (status 5 before a bad handle's 9), and the
// emulated reader refuses them again on receipt, as a real reader would.
#pragma once

#include "vqproto/operations.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq {

// 0, 1, 2: key A of key set 1-3; 4, 5, 6: key B.
bool validKeyMode(uint8_t mode);
bool validBaud(int32_t baud);
// A reader's own RS-485 address: anything but the broadcast address.
bool validReaderAddress(uint8_t address);
// Display format and display control: 0 or 1.
bool validDisplayMode(uint8_t mode);
bool validBrightness(uint8_t level);
// 0x41 Type A, 0x42 Type B, 0x31 ISO 15693.
bool validRfMode(uint8_t mode);
inline constexpr uint8_t kFirstCpuSeat = 0x0C;
inline constexpr uint8_t kLastCpuSeat = 0x0F;
// The contact seat (0x0C) and the three SAM slots (0x0D-0x0F).
bool validCpuSeat(uint8_t seat);
// ISO/IEC 14443-4 exchanges: the frame waiting integer (the reader waits
// 302 us x 2^timeout for each frame), 0-14; the frame size of a linked
// exchange, from 16 bytes (the smallest frame) to 255.
bool validFrameWaiting(uint8_t timeout);
bool validFrameSize(uint8_t size);
// Type B: the slot count code of REQB (0-4: 1 to 16 slots) and the card
// identifier of ATTRIB (0-14).
bool validTypeBSlots(uint8_t slots);
bool validCid(uint8_t cid);
// Request modes: 0 idle cards, 1 halted cards too.
bool validRequestMode(uint8_t mode);
// yy 0w MM dd HH mm ss, a real date.
bool validClock(std::span<const uint8_t> digits);
bool validSettingsRange(size_t offset, size_t length);
bool validEepromRange(int64_t offset, int64_t length);

// SHC1102 and FM11RF005 cards: sixteen blocks of four bytes, 0-15.
inline constexpr int kWordCardBlocks = 16;
inline constexpr size_t kWordSize = 4;
bool validWordBlock(uint8_t block);

} // namespace vq
