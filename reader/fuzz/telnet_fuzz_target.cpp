// Telnet as a hostile serial device server might speak it: the decoder cut
// anywhere gives what it gives whole, data escaped and decoded comes back the
// same, a subnegotiation stays bounded, and a negotiation answers a flood of
// commands with at most one short reply to each, so neither side can loop.
#include "links/network/telnet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace telnet = vq::telnet;

namespace {

bool same(const telnet::Command& a, const telnet::Command& b) {
    return a.verb == b.verb && a.option == b.option && a.payload == b.payload;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    telnet::Decoder whole;
    std::vector<uint8_t> wholeData;
    std::vector<telnet::Command> wholeCommands;
    whole.feed(bytes, wholeData, wholeCommands);

    // In pieces as TCP delivers them: the first byte sets their size.
    telnet::Decoder cut;
    std::vector<uint8_t> cutData;
    std::vector<telnet::Command> cutCommands;
    const size_t piece = size ? 1 + data[0] % 32 : 1;
    for (size_t at = 0; at < size; at += piece)
        cut.feed(bytes.subspan(at, std::min(piece, size - at)), cutData, cutCommands);
    if (cutData != wholeData || cutCommands.size() != wholeCommands.size() ||
        !std::equal(cutCommands.begin(), cutCommands.end(), wholeCommands.begin(), same))
        __builtin_trap();
    if (wholeData.size() > size) __builtin_trap();
    for (const auto& c : wholeCommands)
        if (c.payload.size() > 64) __builtin_trap();

    // Any bytes as data: escaped, they decode to themselves and to no command.
    std::vector<uint8_t> escaped;
    telnet::appendEscaped(escaped, bytes);
    telnet::Decoder back;
    std::vector<uint8_t> backData;
    std::vector<telnet::Command> backCommands;
    back.feed(escaped, backData, backCommands);
    if (!std::equal(backData.begin(), backData.end(), bytes.begin(), bytes.end()) || !backCommands.empty())
        __builtin_trap();

    // Both ends of an RFC 2217 link take the commands: one reply of three bytes at most each.
    telnet::Negotiation client({telnet::kBinary, telnet::kComPort}, {telnet::kBinary});
    telnet::Negotiation server({telnet::kBinary}, {telnet::kBinary, telnet::kComPort});
    std::vector<uint8_t> clientReply, serverReply;
    for (const auto& c : wholeCommands) {
        client.take(c, clientReply);
        server.take(c, serverReply);
    }
    if (clientReply.size() > 3 * wholeCommands.size() || serverReply.size() > 3 * wholeCommands.size())
        __builtin_trap();
    return 0;
}
