// Keys and passwords out of a trace: the bytes of a frame or an APDU that
// hold one are replaced by zeros. A sector trailer's key bytes count, and as
// block numbers alone cannot tell the card, every block whose number leaves
// 3 when divided by 4 is taken for a trailer (each MIFARE trailer is one).
#pragma once

#include "vqproto/operations.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vq {

// In a request's payload of the operation. True when any byte was replaced.
bool maskRequestPayload(Op op, std::span<uint8_t> payload);
// In an answer's payload to the request payload given.
bool maskAnswerPayload(Op op, std::span<const uint8_t> asked, std::span<uint8_t> payload);
// The same in whole frames, as encoded, plain or sequenced.
bool maskRequestFrame(std::span<uint8_t> frame);
bool maskAnswerFrame(std::span<const uint8_t> request, std::span<uint8_t> answer);
// Whether the answer to this request frame can hold a key or a password.
bool answerCanCarryKeys(std::span<const uint8_t> request);
// The bytes that came off the line during one exchange, whatever they hold:
// a late answer, a corrupted or cut one, noise. `asked` are the request
// frames whose answers may be among them: the exchange's own first, then
// earlier ones that never had their answer. Each whole answer frame is
// masked by the rules of the request it answers (by sequence number; a
// plain frame, which does not say, by every request of its operation);
// and when any of them can be answered with a key, every byte that is no
// whole frame is zeroed, as a key may hide in it.
bool maskLineBytes(std::span<uint8_t> bytes, std::span<const std::vector<uint8_t>> asked);
// In a command APDU, or in the answer to the command given.
bool maskApduCommand(std::span<uint8_t> apdu);
bool maskApduAnswer(std::span<const uint8_t> command, std::span<uint8_t> answer);

} // namespace vq
