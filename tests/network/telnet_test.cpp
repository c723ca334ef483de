// The Telnet codec the rfc2217: link and vqrf32-emu --rfc2217 share.
#include "links/network/host_port.h"
#include "links/network/telnet.h"

#include <gtest/gtest.h>

namespace telnet = vq::telnet;
using Bytes = std::vector<uint8_t>;

namespace {

struct Decoded {
    Bytes data;
    std::vector<telnet::Command> commands;
};

Decoded decodeInPieces(const Bytes& stream, size_t piece) {
    telnet::Decoder decoder;
    Decoded d;
    for (size_t at = 0; at < stream.size(); at += piece)
        decoder.feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)), d.data, d.commands);
    return d;
}

} // namespace

// Data with IAC in it, option commands, a subnegotiation whose value holds an
// IAC, and commands without an option, cut at every place.
TEST(Telnet, DecodingUndoesEncodingHoweverTheStreamIsCut) {
    const Bytes data{0x5A, 0xFF, 0x00, 0xFF, 0xFF, 0x0D, 0x0A};
    Bytes stream;
    telnet::appendCommand(stream, telnet::kDo, telnet::kComPort);
    telnet::appendEscaped(stream, std::span(data).first(3));
    telnet::appendComPort32(stream, telnet::kSetBaudRate + telnet::kServerAnswer, 0x0001C2FF);
    stream.insert(stream.end(), {telnet::kIac, 241}); // NOP
    telnet::appendEscaped(stream, std::span(data).subspan(3));
    telnet::appendCommand(stream, telnet::kWont, telnet::kBinary);

    EXPECT_EQ(stream.size(), 3 + 4 + 11 + 2 + 6 + 3u); // the IACs doubled, in data and value alike
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        const Decoded d = decodeInPieces(stream, piece);
        EXPECT_EQ(d.data, data);
        ASSERT_EQ(d.commands.size(), 3u);
        EXPECT_EQ(d.commands[0].verb, telnet::kDo);
        EXPECT_EQ(d.commands[0].option, telnet::kComPort);
        EXPECT_EQ(d.commands[1].verb, telnet::kSb);
        EXPECT_EQ(d.commands[1].option, telnet::kComPort);
        EXPECT_EQ(d.commands[1].payload, (Bytes{101, 0x00, 0x01, 0xC2, 0xFF}));
        EXPECT_EQ(telnet::value32(std::span(d.commands[1].payload).subspan(1)), 0x0001C2FFu);
        EXPECT_EQ(d.commands[2].verb, telnet::kWont);
    }
}

TEST(Telnet, AnEndlessSubnegotiationIsCutNotStored) {
    Bytes stream{telnet::kIac, telnet::kSb, telnet::kComPort};
    stream.insert(stream.end(), 100000, 0x01);
    stream.insert(stream.end(), {telnet::kIac, telnet::kSe, 0x42});
    const Decoded d = decodeInPieces(stream, 4096);
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_LE(d.commands[0].payload.size(), 64u);
    EXPECT_EQ(d.data, Bytes{0x42});
}

namespace {

// Runs two sides' negotiation until neither has anything to say; the number
// of rounds it took, or -1 when they never fall quiet.
int negotiate(telnet::Negotiation& a, telnet::Negotiation& b, Bytes toB, Bytes toA) {
    for (int round = 0; round < 20; ++round) {
        if (toA.empty() && toB.empty()) return round;
        Bytes fromA, fromB;
        Decoded atB = decodeInPieces(toB, toB.size() ? toB.size() : 1);
        Decoded atA = decodeInPieces(toA, toA.size() ? toA.size() : 1);
        for (auto& c : atB.commands)
            b.take(c, fromB);
        for (auto& c : atA.commands)
            a.take(c, fromA);
        toB = fromA;
        toA = fromB;
    }
    return -1;
}

} // namespace

// The library as client against a server that wants more than it offers (as
// ser2net does: SGA, ECHO), and against one that refuses the option.
TEST(Telnet, NegotiationAgreesOnWhatBothWantAndFallsQuiet) {
    telnet::Negotiation client({telnet::kBinary, telnet::kComPort}, {telnet::kBinary});
    telnet::Negotiation server({telnet::kBinary, telnet::kSuppressGoAhead, 1 /* ECHO */},
                               {telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort});
    Bytes toServer, toClient;
    client.appendOffer(toServer);
    server.appendOffer(toClient);
    EXPECT_GE(negotiate(client, server, toServer, toClient), 0);
    EXPECT_TRUE(client.localOn(telnet::kComPort));
    EXPECT_TRUE(client.localOn(telnet::kBinary));
    EXPECT_TRUE(client.remoteOn(telnet::kBinary));
    EXPECT_FALSE(client.remoteOn(1));
    EXPECT_TRUE(server.remoteOn(telnet::kComPort));
    EXPECT_FALSE(server.remoteOn(telnet::kSuppressGoAhead));

    telnet::Negotiation client2({telnet::kBinary, telnet::kComPort}, {telnet::kBinary});
    telnet::Negotiation plain({}, {});
    Bytes offer;
    client2.appendOffer(offer);
    EXPECT_GE(negotiate(client2, plain, offer, {}), 0);
    EXPECT_TRUE(client2.localRefused(telnet::kComPort));
}

TEST(HostPort, ParsesNamesAndAddressesAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* host; // null: refused
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:4001", "127.0.0.1", 4001},
        {"ds1.example:65535", "ds1.example", 65535},
        {"[::1]:2217", "::1", 2217},
        {"127.0.0.1", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.1:0", nullptr, 0},
        {"127.0.0.1:65536", nullptr, 0},
        {"127.0.0.1:40x", nullptr, 0},
        {":4001", nullptr, 0},
        {"::1:4001", nullptr, 0},
        {"[::1]4001", nullptr, 0},
        {"//ds1:4001", nullptr, 0},
        {"ds 1:4001", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = vq::parseHostPort(c.text);
        if (!c.host) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}
