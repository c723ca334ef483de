// A way to one card in one PC/SC reader slot: connect, reset, exchange APDUs.
// PcscChannel is the real one over pcsc-lite; tests may put a scripted one in
// its place behind PcscReader.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vq {

enum class CardIo {
    Ok,
    NoCard, // no card in the reader, or it was taken out
    Reset,  // the card was reset behind our back: its state is lost
    Failed, // the reader or the service is gone, or the exchange failed
};

class CardChannel {
public:
    virtual ~CardChannel() = default;

    virtual const std::string& readerName() const = 0;
    virtual bool connected() const = 0;
    // Connects to the card now in the reader (again, after it left or was reset).
    virtual CardIo connect() = 0;
    // Resets the connected card: the reader activates it anew.
    virtual CardIo reset(bool unpower) = 0;
    virtual void disconnect(bool unpower) = 0;
    // Whether the connected card is still there as it was: NoCard once it left
    // (another may have taken its place), Reset once another program reset it.
    // Anything but Ok leaves the channel disconnected.
    virtual CardIo status() = 0;
    // The card's answer to reset, as the reader reports it.
    virtual std::vector<uint8_t> atr() const = 0;
    // One command APDU, its whole answer (data and status word).
    virtual CardIo transmit(std::span<const uint8_t> apdu, std::vector<uint8_t>& answer) = 0;
};

// The PC/SC readers whose names hold `pattern` (every reader for an empty
// one), in the order the service lists them; with `withCard`, only those
// holding a card. Empty when the service is not running.
std::vector<std::string> pcscReaders(const std::string& pattern, bool withCard);

// A channel to the named reader's card over pcsc-lite.
std::unique_ptr<CardChannel> makePcscChannel(std::string readerName);

} // namespace vq
