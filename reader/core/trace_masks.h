// Keys and passwords out of a trace: the bytes of a frame or an APDU that
// hold one are replaced by zeros. A sector trailer's key bytes count, and as
// block numbers alone cannot tell the card, every block whose number leaves
// 3 when divided by 4 is taken for a trailer (each MIFARE trailer is one).
#pragma once

#include "vqproto/operations.h"

#include <cstdint>
#include <span>

namespace vq {

// In a request's payload of the operation. True when any byte was replaced.
bool maskRequestPayload(Op op, std::span<uint8_t> payload);
// In an answer's payload to the request payload given.
bool maskAnswerPayload(Op op, std::span<const uint8_t> asked, std::span<uint8_t> payload);
// The same in whole frames, as encoded.
bool maskRequestFrame(std::span<uint8_t> frame);
bool maskAnswerFrame(std::span<const uint8_t> request, std::span<uint8_t> answer);
// In a command APDU, or in the answer to the command given.
bool maskApduCommand(std::span<uint8_t> apdu);
bool maskApduAnswer(std::span<const uint8_t> command, std::span<uint8_t> answer);

} // namespace vq
