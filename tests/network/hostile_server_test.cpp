// Servers that never stop sending: noise, a flood of start bytes, Telnet
// commands without end. Whatever comes, a call returns within its time-out
// and a few milliseconds, as the library promises.
#include "links/network/network_link.h"
#include "links/network/telnet.h"
#include "network_fixture.h"
#include "vqproto/frame.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace telnet = vq::telnet;

// The time-out of Beep at 115200 baud through a server, and of an open, plus
// room for a loaded machine running the sanitizers; a stream that held a call
// up did so for seconds.
constexpr auto kBeepTimeOut = 502ms + vq::kNetworkAllowance;
constexpr auto kSlack = 250ms;

// What the server sends once the client is there: greets like a reader (or
// not), then sends its stream until the test ends.
struct Behaviour {
    const char* name;
    bool rfc2217;                // a Telnet server: agrees to the COM-PORT-OPTION first
    bool greets;                 // answers the opening Hello as a reader of generation 2
    std::vector<uint8_t> stream; // sent over and over, without pause
};

// One client at a time on 127.0.0.1; everything it sends is read and dropped
// once the greeting is done.
class HostileServer {
public:
    explicit HostileServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
        const LoopbackListener l = listenOnLoopback();
        listener_ = l.fd;
        port_ = l.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~HostileServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR); // wakes the accept
        thread_.join();
        close(listener_);
    }
    std::string device() const {
        return (behaviour_.rfc2217 ? "rfc2217:127.0.0.1:" : "tcp:127.0.0.1:") + std::to_string(port_);
    }

private:
    // Waits until the client sent something, takes it; false when it left or the test ends.
    bool receive(int client, std::vector<uint8_t>& into) {
        while (!stop_) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t in[512];
            const ssize_t n = recv(client, in, sizeof in, 0);
            if (n <= 0) return false;
            into.insert(into.end(), in, in + n);
            return true;
        }
        return false;
    }

    bool sendAll(int client, std::span<const uint8_t> bytes) {
        while (!bytes.empty() && !stop_) {
            const ssize_t n = send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                bytes = bytes.subspan(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            // Full: drop what the client sent meanwhile, and go on.
            uint8_t in[512];
            while (recv(client, in, sizeof in, MSG_DONTWAIT) > 0) {
            }
            pollfd p{client, POLLOUT, 0};
            poll(&p, 1, 20);
        }
        return !stop_;
    }

    // Agrees to what a client of RFC 2217 asks and sets the rate it asks for,
    // then answers its Hello: the client is open.
    bool greet(int client) {
        telnet::Decoder decoder;
        telnet::Negotiation negotiation({telnet::kBinary}, {telnet::kBinary, telnet::kComPort});
        vq::FrameSplitter requests(vq::Sender::Host);
        std::vector<uint8_t> in;
        while (receive(client, in)) {
            std::vector<uint8_t> data, reply;
            std::vector<telnet::Command> commands;
            if (behaviour_.rfc2217) {
                decoder.feed(in, data, commands);
            } else {
                data = in;
            }
            in.clear();
            for (const auto& c : commands) {
                if (c.verb != telnet::kSb) {
                    negotiation.take(c, reply);
                } else if (!c.payload.empty() && c.payload[0] == telnet::kSetBaudRate) {
                    telnet::appendComPort32(reply, telnet::kSetBaudRate + telnet::kServerAnswer,
                                            telnet::value32(std::span(c.payload).subspan(1)));
                }
            }
            bool greeted = false;
            for (const auto& frame : requests.feed(data)) {
                const auto request = vq::decodeRequest(frame);
                std::vector<uint8_t> answer;
                vq::encode(vq::answerTo(*request, 0, {vq::kProtocolGeneration}), answer);
                if (behaviour_.rfc2217)
                    telnet::appendEscaped(reply, answer);
                else
                    reply.insert(reply.end(), answer.begin(), answer.end());
                greeted = true;
            }
            if (!sendAll(client, reply)) return false;
            if (greeted) return true;
        }
        return false;
    }

    void serve() {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            if (!behaviour_.greets || greet(client))
                while (sendAll(client, behaviour_.stream)) {
                }
            close(client);
            if (stop_) return;
        }
    }

    Behaviour behaviour_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<uint8_t> repeated(std::initializer_list<uint8_t> unit, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), unit);
    return out;
}

// Start bytes of both answer forms, each announcing the longest frame: every
// one is a candidate that needs a whole frame's bytes before it fails.
std::vector<uint8_t> startByteNoise() {
    return repeated(
        {0x5A, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x04, 0x59, 0xFF, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04}, 256);
}

class StreamingServer : public NetworkTest, public ::testing::WithParamInterface<Behaviour> {};

std::string behaviourName(const ::testing::TestParamInfo<Behaviour>& info) {
    return info.param.name;
}

} // namespace

TEST_P(StreamingServer, EveryCallEndsWithinItsTimeOut) {
    HostileServer server(GetParam());
    setenv("VQRF32_COM3", server.device().c_str(), 1);
    int32_t h = 0;
    const auto opening = timed([&] { h = vq_init(kCom3, 115200); });
    if (!GetParam().greets) {
        EXPECT_LE(h, 0);
        EXPECT_LT(opening, 500ms + vq::kNetworkAllowance + kSlack);
        return;
    }
    ASSERT_GT(h, 0);
    for (int i = 0; i < 2; ++i) {
        const auto took = timed([&] { EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK); });
        EXPECT_LT(took, kBeepTimeOut + kSlack) << "call " << i;
    }
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamingServer,
    ::testing::Values(
        Behaviour{"RawZeros", false, true, std::vector<uint8_t>(4096, 0)},
        Behaviour{"RawStartByteNoise", false, true, startByteNoise()},
        Behaviour{"RawNoiseFromTheStart", false, false, startByteNoise()},
        Behaviour{"TelnetNops", true, true, repeated({telnet::kIac, 241}, 2048)},
        Behaviour{"TelnetRefusedOptions", true, true,
                  repeated({telnet::kIac, telnet::kWill, 7, telnet::kIac, telnet::kDo, 9}, 512)},
        Behaviour{"TelnetOptionFloodFromTheStart", true, false,
                  repeated({telnet::kIac, telnet::kWill, 7, telnet::kIac, telnet::kDo, 9}, 512)},
        Behaviour{"TelnetStartByteNoise", true, true, startByteNoise()}),
    behaviourName);
