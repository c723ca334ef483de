// The link to a PC/SC contactless reader (the device pcsc:NAME). The reader
// speaks no frames of ours: each request frame is decoded and answered by a
// PcscReader, and its answer encoded as the reader's would be.
//
// PC/SC itself may wait for ever on a hung reader, so the exchanges run on a
// thread of the link's own and the caller waits no longer than the link's
// time-out. An exchange given up that way keeps the link busy (every request
// fails at once) until it returns, and the card is found again afterwards.
#pragma once

#include "card_channel.h"
#include "vqproto/link.h"

#include <memory>
#include <string>
#include <string_view>

namespace vq {

class PcscLink : public Link {
public:
    // pattern: part of the reader's name; empty: the first reader holding a card.
    explicit PcscLink(std::string pattern);
    ~PcscLink() override;

    // Fails when pcscd is not running or no reader matches.
    bool open(int32_t baud) override;
    void close() override;
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

    struct Worker;

private:
    std::string pattern_;
    std::shared_ptr<Worker> worker_;
};

// The link table's row for pcsc:NAME: a reader whose name holds NAME.
std::unique_ptr<Link> makePcscLink(std::string_view name);

} // namespace vq
