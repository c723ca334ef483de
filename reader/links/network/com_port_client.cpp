#include "com_port_client.h"

#include "vqproto/open_failure.h"

#include <algorithm>
#include <array>
#include <string>

namespace vq {

bool ComPortClient::take(std::span<const uint8_t> raw, Clock::time_point deadline) {
    std::vector<telnet::Command> commands;
    decoder_.feed(raw, data_, commands);
    std::vector<uint8_t> reply;
    for (const auto& c : commands) {
        if (c.verb != telnet::kSb) {
            negotiation_.take(c, reply);
        } else if (c.option == telnet::kComPort && !c.payload.empty() &&
                   c.payload[0] == telnet::kServerAnswer + telnet::kSetBaudRate) {
            rate_ = telnet::value32(std::span(c.payload).subspan(1));
        }
    }
    return reply.empty() || tcp_.write(reply, deadline);
}

bool ComPortClient::waitForMore(Clock::time_point deadline) {
    if (Clock::now() >= deadline) return false;
    std::array<uint8_t, 512> raw;
    auto n = tcp_.read(raw, deadline);
    return n && *n > 0 && take(std::span(raw).first(*n), deadline);
}

bool ComPortClient::setLine(int32_t baud, Clock::time_point deadline) {
    // Why the line could not be set, once the wait ended.
    const auto ended = [&](const char* waitingFor) {
        tellOpenFailure(!tcp_.isOpen()
                            ? std::string("the server closed the connection")
                            : std::string("no answer from the server to ") + waitingFor + " in time");
        return false;
    };
    std::vector<uint8_t> out;
    negotiation_.appendOffer(out);
    if (!tcp_.write(out, deadline)) return ended("the Telnet options");
    while (!negotiation_.localOn(telnet::kComPort)) {
        if (negotiation_.localRefused(telnet::kComPort)) {
            tellOpenFailure(
                "the server refused the COM port option of RFC 2217; a raw TCP port opens with tcp:");
            return false;
        }
        if (!waitForMore(deadline)) return ended("the COM port option of RFC 2217");
    }

    out.clear();
    rate_.reset();
    telnet::appendComPort32(out, telnet::kSetBaudRate, static_cast<uint32_t>(baud));
    telnet::appendComPort(out, telnet::kSetDataSize, 8);
    telnet::appendComPort(out, telnet::kSetParity, telnet::kParityNone);
    telnet::appendComPort(out, telnet::kSetStopSize, telnet::kOneStopBit);
    telnet::appendComPort(out, telnet::kSetControl, telnet::kNoFlowControl);
    if (!tcp_.write(out, deadline)) return ended("the line settings");
    while (!rate_)
        if (!waitForMore(deadline)) return ended("the line settings");
    // A server that cannot run its line at the rate keeps another and says
    // so: frames sent now would cross at that rate, not at the one asked for.
    if (*rate_ == static_cast<uint32_t>(baud)) return true;
    tellOpenFailure("the server keeps its line at " + std::to_string(*rate_) + " baud, not " +
                    std::to_string(baud));
    return false;
}

void ComPortClient::flushInput(Clock::time_point deadline) {
    std::array<uint8_t, 512> raw;
    while (Clock::now() < deadline) {
        auto n = tcp_.readAvailable(raw);
        if (!n || *n == 0 || !take(std::span(raw).first(*n), deadline)) break;
    }
    data_.clear();
}

bool ComPortClient::write(std::span<const uint8_t> bytes, Clock::time_point deadline) {
    std::vector<uint8_t> out;
    telnet::appendEscaped(out, bytes);
    return tcp_.write(out, deadline);
}

size_t ComPortClient::giveData(std::span<uint8_t> into) {
    const size_t n = std::min(into.size(), data_.size());
    std::copy_n(data_.begin(), n, into.begin());
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::optional<size_t> ComPortClient::read(std::span<uint8_t> into, Clock::time_point deadline) {
    std::array<uint8_t, 512> raw;
    while (data_.empty()) {
        // A read of nothing but commands is no data yet: wait on, up to the deadline.
        auto n = tcp_.read(raw, deadline);
        if (!n) return std::nullopt;
        if (*n == 0) return 0;
        if (!take(std::span(raw).first(*n), deadline)) return std::nullopt;
    }
    return giveData(into);
}

} // namespace vq
