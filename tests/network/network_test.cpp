// The network links end to end, each test against every server: ser2net
// (raw TCP and RFC 2217) in front of a vqrf32-emu pseudo-terminal, and
// vqrf32-emu serving TCP itself in both ways.
#include "links/network/network_link.h"
#include "links/network/telnet.h"
#include "network_fixture.h"
#include "open_failure_text.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The time-out of an exchange of a short frame at 115200 baud, plus room for a loaded machine.
constexpr auto kExchangeBound = 500ms + vq::kNetworkAllowance + 300ms;
// What happens "at once" happens before any exchange could have timed out:
// a bound a loaded machine running the sanitizers still meets, and a wait for
// a time-out never does.
constexpr auto kAtOnce = 500ms + vq::kNetworkAllowance;

class EveryServer : public NetworkTest, public ::testing::WithParamInterface<Server> {};
// The servers whose line the library sets (RFC 2217).
class LineSettingServer : public EveryServer {};

std::string serverName(const ::testing::TestParamInfo<Server>& info) {
    return nameOf(info.param);
}

} // namespace

// Blocks of FF bytes put Telnet's IAC in both directions, in the data and
// in the frames' lengths and crcs.
TEST_P(EveryServer, BlocksReadAndWritten) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--cards", "m1:0A1B2C3D"}));
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    for (const char* block : {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "00FF11FFFF22FFFFFF33445566778899"}) {
        ASSERT_EQ(vq_write_hex(h, 4, block), VQ_OK) << block;
        char text[VQ_BLOCK_HEX_SIZE];
        ASSERT_EQ(vq_read_hex(h, 4, text), VQ_OK) << block;
        EXPECT_STREQ(text, block);
    }
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

TEST_P(EveryServer, Rs485AddressingAndANewAddress) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--address", "5"}));
    vq_set_addr(6); // nobody there
    EXPECT_EQ(vq_init_485(kCom3, 115200), VQ_INIT_NO_ANSWER);
    vq_set_addr(5);
    int32_t h = vq_init_485(kCom3, 115200);
    ASSERT_GT(h, 0);
    ASSERT_EQ(vq_change_addr(h, 9), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK); // the handle follows its reader
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_EQ(vq_init_485(kCom3, 115200), VQ_INIT_NO_ANSWER); // address 5 is gone
    vq_set_addr(9);
    h = vq_init_485(kCom3, 115200);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

// With RFC 2217 each open sets the server's line, so a reader answers only
// the open at its own rate, and detection finds it as on a local line. Raw
// TCP cannot set the line: whatever rate is asked, the bytes cross at the
// server's, and there the reader answers.
TEST_P(EveryServer, BaudDetection) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--baud", "28800", "--address", "3"}, 28800));
    vq_set_addr(3);
    std::vector<int32_t> answered;
    for (int32_t baud : {9600, 14400, 28800, 57600, 115200}) {
        const int32_t h = vq_init_485(kCom3, baud);
        if (h > 0) {
            answered.push_back(baud);
            EXPECT_EQ(vq_beep(h, 1), VQ_OK) << baud;
            EXPECT_EQ(vq_exit(h), VQ_OK);
        } else {
            EXPECT_EQ(h, VQ_INIT_NO_ANSWER) << baud;
        }
    }
    if (setsTheLine(GetParam()))
        EXPECT_EQ(answered, std::vector<int32_t>{28800});
    else
        EXPECT_EQ(answered, (std::vector<int32_t>{9600, 14400, 28800, 57600, 115200}));
}

TEST_P(LineSettingServer, ANewBaudRateTakesEffectAtPowerOn) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--baud", "9600"}, 9600));
    int32_t h = vq_init_485(kCom3, 9600);
    ASSERT_GT(h, 0);
    ASSERT_EQ(vq_changebaud_485(h, 57600), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK); // still at 9600
    ASSERT_TRUE(emulator().command("power"));
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_exit(h), VQ_OK);
    EXPECT_EQ(vq_init_485(kCom3, 9600), VQ_INIT_NO_ANSWER);
    h = vq_init_485(kCom3, 57600);
    ASSERT_GT(h, 0);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

INSTANTIATE_TEST_SUITE_P(Servers, LineSettingServer,
                         ::testing::Values(Server::Ser2netRfc2217, Server::EmuRfc2217), serverName);

// The connection drops in the middle of a card read: that call gives 8,
// and so does every call while the server is away, at once; the first call
// after it is back connects again and works, the card still authenticated.
TEST_P(EveryServer, ADroppedConnectionGives8AndTheLinkRecovers) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--cards", "m1"}));
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 1, text), VQ_OK);

    if (isSer2net(GetParam())) {
        stopSer2net();
        for (int i = 0; i < 2; ++i) {
            const auto took = timed([&] { EXPECT_EQ(vq_read_hex(h, 2, text), VQ_ERR_LINK); });
            EXPECT_LT(took, kAtOnce); // refused at once, not timed out
        }
        ASSERT_NO_FATAL_FAILURE(startSer2net());
    } else {
        ASSERT_TRUE(emulator().command("hangup"));
        const auto took = timed([&] { EXPECT_EQ(vq_read_hex(h, 2, text), VQ_ERR_LINK); });
        EXPECT_LT(took, kExchangeBound);
    }
    EXPECT_EQ(vq_read_hex(h, 2, text), VQ_OK);
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

// A silent reader: the time-out is the line's plus the network's allowance.
TEST_P(EveryServer, ASilentReaderTimesOutWithTheNetworkAllowance) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {}));
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(emulator().command("silent"));
    const auto took = timed([&] { EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK); });
    EXPECT_GE(took, 500ms + vq::kNetworkAllowance);
    EXPECT_LT(took, kExchangeBound);
    ASSERT_TRUE(emulator().command("answer"));
    EXPECT_EQ(vq_beep(h, 1), VQ_OK);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

// A read answered after its time-out, through the server: the late answer
// comes during the next read and is skipped; every read gives its own block.
TEST_P(EveryServer, ALateAnswerIsNeverTakenForTheNextRequests) {
    ASSERT_NO_FATAL_FAILURE(serve(GetParam(), {"--cards", "m1"}));
    const int32_t h = vq_init(kCom3, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    ASSERT_EQ(vq_write_hex(h, 5, "05050505050505050505050505050505"), VQ_OK);
    ASSERT_TRUE(emulator().command("late 1100"));
    char text[VQ_BLOCK_HEX_SIZE];
    EXPECT_EQ(vq_read_hex(h, 5, text), VQ_ERR_LINK);
    ASSERT_EQ(vq_read_hex(h, 6, text), VQ_OK);
    EXPECT_STREQ(text, "00000000000000000000000000000000");
    ASSERT_EQ(vq_read_hex(h, 5, text), VQ_OK);
    EXPECT_STREQ(text, "05050505050505050505050505050505");
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

INSTANTIATE_TEST_SUITE_P(Servers, EveryServer,
                         ::testing::Values(Server::Ser2netRaw, Server::Ser2netRfc2217, Server::EmuTcp,
                                           Server::EmuRfc2217),
                         serverName);

// Nobody listens: -2 at once, in both ways, on a COM port and on USB.
TEST_F(NetworkTest, ARefusedConnectionGivesMinus2AtOnce) {
    const std::string port = std::to_string(vqemu::Ser2netProcess::freePort());
    for (const std::string& device : {"tcp:127.0.0.1:" + port, "rfc2217:127.0.0.1:" + port}) {
        for (const char* variable : {"VQRF32_COM3", "VQRF32_USB"}) {
            setenv(variable, device.c_str(), 1);
            const int16_t at = variable == std::string("VQRF32_USB") ? VQRF32_USB : kCom3;
            const auto took = timed([&] {
                EXPECT_EQ(vq_init(at, 115200), VQ_INIT_NO_PORT) << device << " " << variable;
                EXPECT_EQ(vq_init_485(at, 115200), VQ_INIT_NO_PORT) << device << " " << variable;
            });
            EXPECT_EQ(openFailureText(), device + ": connection refused");
            EXPECT_LT(took, kAtOnce) << device;
            unsetenv(variable);
        }
    }
}

// A server that takes the connection but never agrees to RFC 2217 (here a
// raw one) is a port that cannot be opened, within the time-out.
TEST_F(NetworkTest, AServerWithoutRfc2217GivesMinus2WithinTheTimeOut) {
    ASSERT_NO_FATAL_FAILURE(serve(Server::EmuTcp, {}));
    const std::string device = "rfc2217:" + emulator().path();
    setenv("VQRF32_COM3", device.c_str(), 1);
    const auto took = timed([&] { EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT); });
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, kExchangeBound);
    EXPECT_EQ(openFailureText(),
              device + ": no answer from the server to the COM port option of RFC 2217 in time");
}

// A server that says it will not speak RFC 2217, and one that is gone: said as such.
TEST_F(NetworkTest, AServerThatRefusesTheOptionOrClosesIsNamed) {
    for (const bool refuses : {true, false}) {
        const LoopbackListener l = listenOnLoopback();
        std::thread server([&] {
            const int client = accept(l.fd, nullptr, nullptr);
            if (client < 0) return;
            if (refuses) {
                std::vector<uint8_t> out;
                vq::telnet::appendCommand(out, vq::telnet::kDont, vq::telnet::kComPort);
                send(client, out.data(), out.size(), MSG_NOSIGNAL);
                char sink[64];
                while (recv(client, sink, sizeof sink, 0) > 0) {
                }
            }
            close(client);
        });
        const std::string device = "rfc2217:127.0.0.1:" + std::to_string(l.port);
        setenv("VQRF32_COM3", device.c_str(), 1);
        EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT);
        EXPECT_EQ(
            openFailureText(),
            device +
                (refuses
                     ? ": the server refused the COM port option of RFC 2217; a raw TCP port opens with tcp:"
                     : ": the server closed the connection"));
        server.join();
        close(l.fd);
    }
}

// Device strings with no HOST:PORT after the prefix open nothing.
TEST_F(NetworkTest, AMalformedAddressGivesMinus2) {
    for (const char* device : {"tcp:", "tcp:127.0.0.1", "tcp:127.0.0.1:", "tcp:127.0.0.1:0",
                               "rfc2217:127.0.0.1:65536", "rfc2217::4001", "tcp:::1:4001"}) {
        setenv("VQRF32_COM3", device, 1);
        EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT) << device;
        EXPECT_EQ(openFailureText(), std::string(device) +
                                         ": not HOST:PORT (a host name, an IPv4 address or an "
                                         "[IPv6] one, and a port 1-65535)");
    }
    // A name no one knows: said, and at once (it never reaches a connection).
    setenv("VQRF32_COM3", "tcp:no-such-host.invalid:4001", 1);
    EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT);
    EXPECT_TRUE(openFailureText().starts_with("tcp:no-such-host.invalid:4001: ")) << openFailureText();
    EXPECT_NE(openFailureText().find("host"), std::string::npos) << openFailureText();
}

namespace {

namespace telnet = vq::telnet;

// An RFC 2217 server that agrees to the option but keeps its line at 9600
// baud whatever it is asked for, as one whose hardware cannot run a rate
// does; it answers no frames.
class FixedRateServer {
public:
    FixedRateServer() {
        const LoopbackListener l = listenOnLoopback();
        listener_ = l.fd;
        port_ = l.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~FixedRateServer() {
        shutdown(listener_, SHUT_RDWR); // wakes the accept
        thread_.join();
        close(listener_);
    }
    std::string device() const { return "rfc2217:127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::vector<uint8_t> out;
            telnet::appendCommand(out, telnet::kDo, telnet::kComPort);
            send(client, out.data(), out.size(), MSG_NOSIGNAL);
            telnet::Decoder decoder;
            std::array<uint8_t, 256> in;
            ssize_t n;
            while ((n = recv(client, in.data(), in.size(), 0)) > 0) {
                std::vector<uint8_t> data;
                std::vector<telnet::Command> commands;
                decoder.feed(std::span(in).first(static_cast<size_t>(n)), data, commands);
                out.clear();
                for (const auto& c : commands)
                    if (c.verb == telnet::kSb && !c.payload.empty() && c.payload[0] == telnet::kSetBaudRate)
                        telnet::appendComPort32(out, telnet::kSetBaudRate + telnet::kServerAnswer, 9600);
                send(client, out.data(), out.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace

// Frames sent after the server kept another rate would cross at that rate,
// and a reader there would answer an open at a rate it does not run at:
// detection would find the wrong rate. So that open fails, at once.
TEST_F(NetworkTest, AServerThatKeepsAnotherRateGivesMinus2) {
    FixedRateServer server;
    setenv("VQRF32_COM3", server.device().c_str(), 1);
    const auto took = timed([&] { EXPECT_EQ(vq_init(kCom3, 115200), VQ_INIT_NO_PORT); });
    EXPECT_LT(took, kAtOnce);
    EXPECT_EQ(openFailureText(), server.device() + ": the server keeps its line at 9600 baud, not 115200");
    // At the rate it keeps, the line is set and the open goes on to the reader (none here).
    EXPECT_EQ(vq_init(kCom3, 9600), VQ_INIT_NO_ANSWER);
    EXPECT_TRUE(openFailureText().starts_with(server.device() +
                                              ": the port opened, but no reader answered at 9600 baud"))
        << openFailureText();
}
