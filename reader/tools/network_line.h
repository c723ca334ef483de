// vqrf32-emu as a serial device server with the reader on its line: a TCP
// port that takes one client at a time, as raw TCP (the line runs at the
// reader's own rate) or with RFC 2217 (the client sets the line's rate, and
// the reader answers only at its own). A client that leaves makes room for
// the next, and the line is back at the reader's rate for it.
#pragma once

#include "../links/network/telnet.h"
#include "emu_line.h"

#include <memory>

namespace vqemu {

class NetworkLine : public EmuLine {
public:
    // Listens at HOST:PORT (port 0: one the system chooses); null when it cannot.
    static std::unique_ptr<NetworkLine> listen(const std::string& hostPort, bool rfc2217, int32_t baud);
    ~NetworkLine() override;

    std::string name() const override { return address_; }
    int fd() const override { return client_ >= 0 ? client_ : listener_; }
    std::optional<size_t> read(std::span<uint8_t> into) override;
    void write(std::span<const uint8_t> bytes) override;
    int32_t baud() const override { return lineBaud_; }
    void readerBaud(int32_t baud) override { ownBaud_ = baud; }
    bool hangUp() override;

private:
    NetworkLine() = default;
    void accept();
    void send(const std::vector<uint8_t>& bytes);
    // An RFC 2217 command of the client: the line set, the value answered.
    void comPort(std::span<const uint8_t> command, std::vector<uint8_t>& reply);

    int listener_ = -1;
    int client_ = -1;
    std::string address_;
    bool rfc2217_ = false;
    int32_t ownBaud_ = 0;
    int32_t lineBaud_ = 0;
    vq::telnet::Decoder decoder_;
    std::unique_ptr<vq::telnet::Negotiation> negotiation_;
};

} // namespace vqemu
