// The client end of RFC 2217 over a TCP connection: a byte stream of the
// serial line's data, with the Telnet commands taken out and answered, and
// the line's settings made through the server.
#pragma once

#include "tcp_connection.h"
#include "telnet.h"

#include <optional>
#include <vector>

namespace vq {

class ComPortClient : public ByteStream {
public:
    explicit ComPortClient(TcpConnection& tcp) : tcp_(tcp) {}

    // Sets the server's line to the baud rate, 8 data bits, no parity, 1 stop
    // bit and no flow control. False when the server refuses the option,
    // keeps another rate, the connection ends, or no answer comes by the deadline.
    bool setLine(int32_t baud, Clock::time_point deadline);

    void flushInput(Clock::time_point deadline) override;
    bool write(std::span<const uint8_t> bytes, Clock::time_point deadline) override;
    std::optional<size_t> read(std::span<uint8_t> into, Clock::time_point deadline) override;

private:
    // Takes bytes off the connection: data into data_, commands answered.
    bool take(std::span<const uint8_t> raw, Clock::time_point deadline);
    // Waits for more from the server; false when the connection ended or the deadline passed.
    bool waitForMore(Clock::time_point deadline);
    size_t giveData(std::span<uint8_t> into);

    TcpConnection& tcp_;
    telnet::Decoder decoder_;
    telnet::Negotiation negotiation_{{telnet::kBinary, telnet::kComPort}, {telnet::kBinary}};
    std::vector<uint8_t> data_;    // decoded, not yet read
    std::optional<uint32_t> rate_; // the rate the server answered it set
};

} // namespace vq
