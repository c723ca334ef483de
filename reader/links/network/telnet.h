// Telnet (RFC 854) as a serial device server speaks it: data with every IAC
// byte doubled, option negotiation, and the COM-PORT-OPTION of RFC 2217 by
// which a client sets the server's serial line. The library's rfc2217: link
// is a client of it, vqrf32-emu --rfc2217 a server.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <vector>

namespace vq::telnet {

inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPort = 44;

// COM-PORT-OPTION commands from client to server; the server's answer to
// each is the same command plus kServerAnswer, with the value it now holds.
enum ComPortCommand : uint8_t {
    kSetBaudRate = 1, // four bytes, network order; 0 asks for the current rate
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
};
inline constexpr uint8_t kServerAnswer = 100;
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kOneStopBit = 1;
inline constexpr uint8_t kNoFlowControl = 1;

// A command from the other side: WILL, WONT, DO or DONT an option, or a
// subnegotiation (kSb) with its payload, unescaped.
struct Command {
    uint8_t verb = 0;
    uint8_t option = 0;
    std::vector<uint8_t> payload;
};

// Splits what arrives into data bytes and commands; the result is the same
// however the stream is cut into pieces. Commands without an option (NOP,
// GA, ...) are dropped, and a subnegotiation is bounded in size.
class Decoder {
public:
    void feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& data, std::vector<Command>& commands);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    State state_ = State::Data;
    Command pending_;
};

// Data as it goes on the connection: IAC doubled.
void appendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> data);
// IAC verb option.
void appendCommand(std::vector<uint8_t>& out, uint8_t verb, uint8_t option);
// IAC SB option payload IAC SE, the payload escaped.
void appendSubnegotiation(std::vector<uint8_t>& out, uint8_t option, std::span<const uint8_t> payload);
// A COM-PORT-OPTION command with a value of one byte or four (network order).
void appendComPort(std::vector<uint8_t>& out, uint8_t command, uint8_t value);
void appendComPort32(std::vector<uint8_t>& out, uint8_t command, uint32_t value);

// One side's option negotiation: the options it wants on at its own end
// (WILL) and at the other end (DO). It offers them once, agrees to those,
// refuses every other, and never answers an answer, so the two sides cannot
// loop.
class Negotiation {
public:
    Negotiation(std::initializer_list<uint8_t> local, std::initializer_list<uint8_t> remote);

    // WILL for each local option, DO for each remote one.
    void appendOffer(std::vector<uint8_t>& out);
    // Takes a WILL, WONT, DO or DONT and appends the reply it calls for, if any.
    void take(const Command& command, std::vector<uint8_t>& out);

    bool localOn(uint8_t option) const { return stateOf(local_, option) == State::On; }
    bool remoteOn(uint8_t option) const { return stateOf(remote_, option) == State::On; }
    bool localRefused(uint8_t option) const { return stateOf(local_, option) == State::Refused; }

private:
    enum class State { Off, Offered, On, Refused };
    static State stateOf(const std::map<uint8_t, State>& side, uint8_t option);
    // One side's answer to "on" or "off" for an option, with the verbs of its reply.
    static void answer(std::map<uint8_t, State>& side, uint8_t option, bool on, uint8_t yes, uint8_t no,
                       std::vector<uint8_t>& out);
    std::map<uint8_t, State> local_;  // the options wanted on here
    std::map<uint8_t, State> remote_; // the options wanted on there
};

// The four bytes of a COM-PORT-OPTION value, network order; 0 when shorter.
uint32_t value32(std::span<const uint8_t> bytes);

} // namespace vq::telnet
