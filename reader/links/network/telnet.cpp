#include "telnet.h"

namespace vq::telnet {

namespace {

// No subnegotiation we take is longer; a longer one is cut, not stored.
constexpr size_t kMaxSubnegotiation = 64;

} // namespace

void Decoder::feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& data,
                   std::vector<Command>& commands) {
    for (uint8_t b : bytes) {
        switch (state_) {
        case State::Data:
            if (b == kIac)
                state_ = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac) {
                data.push_back(kIac);
                state_ = State::Data;
            } else if (b == kSb || (b >= kWill && b <= kDont)) {
                pending_ = Command{b, 0, {}};
                state_ = State::Option;
            } else {
                state_ = State::Data; // NOP, GA, BRK...: nothing for a frame stream
            }
            break;
        case State::Option:
            pending_.option = b;
            if (pending_.verb == kSb) {
                state_ = State::Sub;
            } else {
                commands.push_back(std::move(pending_));
                state_ = State::Data;
            }
            break;
        case State::Sub:
            if (b == kIac)
                state_ = State::SubIac;
            else if (pending_.payload.size() < kMaxSubnegotiation)
                pending_.payload.push_back(b);
            break;
        case State::SubIac:
            if (b == kSe) {
                commands.push_back(std::move(pending_));
                state_ = State::Data;
            } else {
                if (b == kIac && pending_.payload.size() < kMaxSubnegotiation) pending_.payload.push_back(b);
                state_ = State::Sub;
            }
            break;
        }
    }
}

void appendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> data) {
    for (uint8_t b : data) {
        out.push_back(b);
        if (b == kIac) out.push_back(kIac);
    }
}

void appendCommand(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {kIac, verb, option});
}

void appendSubnegotiation(std::vector<uint8_t>& out, uint8_t option, std::span<const uint8_t> payload) {
    out.insert(out.end(), {kIac, kSb, option});
    appendEscaped(out, payload);
    out.insert(out.end(), {kIac, kSe});
}

void appendComPort(std::vector<uint8_t>& out, uint8_t command, uint8_t value) {
    const uint8_t payload[] = {command, value};
    appendSubnegotiation(out, kComPort, payload);
}

void appendComPort32(std::vector<uint8_t>& out, uint8_t command, uint32_t value) {
    const uint8_t payload[] = {command, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    appendSubnegotiation(out, kComPort, payload);
}

uint32_t value32(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return 0;
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

Negotiation::Negotiation(std::initializer_list<uint8_t> local, std::initializer_list<uint8_t> remote) {
    for (uint8_t o : local)
        local_[o] = State::Off;
    for (uint8_t o : remote)
        remote_[o] = State::Off;
}

Negotiation::State Negotiation::stateOf(const std::map<uint8_t, State>& side, uint8_t option) {
    auto it = side.find(option);
    return it == side.end() ? State::Refused : it->second;
}

void Negotiation::appendOffer(std::vector<uint8_t>& out) {
    for (auto& [option, state] : local_)
        if (state == State::Off) {
            appendCommand(out, kWill, option);
            state = State::Offered;
        }
    for (auto& [option, state] : remote_)
        if (state == State::Off) {
            appendCommand(out, kDo, option);
            state = State::Offered;
        }
}

void Negotiation::answer(std::map<uint8_t, State>& side, uint8_t option, bool on, uint8_t yes, uint8_t no,
                         std::vector<uint8_t>& out) {
    auto it = side.find(option);
    if (it == side.end()) {
        if (on) appendCommand(out, no, option); // not wanted: refused, every time it is asked
        return;
    }
    State& state = it->second;
    const State was = state;
    state = on ? State::On : State::Refused;
    // An answer to our offer, or a repeat of what holds already, is not answered.
    if (was == State::Offered || was == state) return;
    if (on || was == State::On) appendCommand(out, on ? yes : no, option);
}

void Negotiation::take(const Command& command, std::vector<uint8_t>& out) {
    switch (command.verb) {
    case kDo:
    case kDont:
        answer(local_, command.option, command.verb == kDo, kWill, kWont, out);
        break;
    case kWill:
    case kWont:
        answer(remote_, command.option, command.verb == kWill, kDo, kDont, out);
        break;
    default:
        break;
    }
}

} // namespace vq::telnet
