// The links under the C operations: which port opens what, the checks on a
// reader's answer, and handles that do not wait for one another.
#include "fake_link.h"

#include "core/link_table.h"
#include "links/network/network_link.h"
#include "links/pcsc/pcsc_link.h"
#include "links/serial/serial_link.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <cstdlib>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <string_view>

using vq::Op;
using vq::Request;

namespace {

struct ReplyCase {
    const char* name;
    FakeReader reader;
};

std::vector<uint8_t> block(const Request& r) {
    return answer(r, 0, std::vector<uint8_t>(16, 0xAB));
}

} // namespace

class ReplyChecks : public FakeLinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyChecks, AnAnswerThatIsNotTheReplyIsALinkFailure) {
    reader = GetParam().reader;
    int32_t h = open();
    char text[VQ_BLOCK_HEX_SIZE];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(vq_read_hex(h, 4, text), VQ_ERR_LINK);
    EXPECT_EQ(text[0], '#');
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyChecks,
    ::testing::Values(
        ReplyCase{"WrongOperation",
                  [](const Request& r) {
                      return block({r.address, Op::Write, r.payload});
                  }},
        ReplyCase{"WrongAddress",
                  [](const Request& r) {
                      return block({7, r.op, r.payload});
                  }},
        ReplyCase{"PayloadTooShort", [](const Request& r) { return answer(r, 0, std::vector<uint8_t>(15)); }},
        ReplyCase{"PayloadTooLong", [](const Request& r) { return answer(r, 0, std::vector<uint8_t>(17)); }},
        ReplyCase{"PayloadWithAFailure",
                  [](const Request& r) { return answer(r, 1, std::vector<uint8_t>(16)); }},
        ReplyCase{"BadCrc",
                  [](const Request& r) {
                      auto f = block(r);
                      f.back() ^= 1;
                      return f;
                  }},
        ReplyCase{"CutShort",
                  [](const Request& r) {
                      auto f = block(r);
                      f.pop_back();
                      return f;
                  }},
        ReplyCase{"Silence", [](const Request&) { return std::vector<uint8_t>{}; }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FakeLinkTest, AGoodReplyGoesThrough) {
    reader = block;
    int32_t h = open();
    char text[VQ_BLOCK_HEX_SIZE];
    ASSERT_EQ(vq_read_hex(h, 4, text), VQ_OK);
    EXPECT_STREQ(text, "ABABABABABABABABABABABABABABABAB");
}

TEST_F(FakeLinkTest, EachOperationsReplyIsSizedByTheTable) {
    // Every operation's answer one byte too long: a link failure, whatever the operation.
    reader = [](const Request& r) {
        return answer(r, 0, std::vector<uint8_t>(vq::findOperation(r.op)->response.max + 1u));
    };
    int32_t h = open();
    uint32_t serial = 0;
    uint16_t tag = 0;
    int32_t value = 0;
    uint8_t size = 0;
    EXPECT_EQ(vq_beep(h, 1), VQ_ERR_LINK);
    EXPECT_EQ(vq_card(h, 0, &serial), VQ_ERR_LINK);
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_ERR_LINK);
    EXPECT_EQ(vq_select(h, 1, &size), VQ_ERR_LINK);
    EXPECT_EQ(vq_readval(h, 4, &value), VQ_ERR_LINK);
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_ERR_LINK);
}

TEST_F(FakeLinkTest, VersionTextFitsItsBuffer) {
    // A reader may send a longer version than the buffer holds.
    reader = [](const Request& r) { return answer(r, 0, std::vector<uint8_t>(300, 'v')); };
    int32_t h = open();
    char version[VQ_VERSION_SIZE + 8];
    std::memset(version, '#', sizeof version);
    ASSERT_EQ(vq_getver(h, version), VQ_OK);
    EXPECT_EQ(std::strlen(version), VQ_VERSION_SIZE - 1u);
    for (size_t i = VQ_VERSION_SIZE; i < sizeof version; ++i)
        EXPECT_EQ(version[i], '#') << i;
}

TEST_F(FakeLinkTest, PortsOpenTheLinkOfTheirTransport) {
    EXPECT_GT(vq_init(19, 9600), 0); // COM20: the serial backend, here the fake
    auto& factory = vq::LinkFactory::instance();

    auto usb = factory.setBackend(vq::PortKind::Usb, {});
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT); // no backend
    factory.setBackend(vq::PortKind::Usb, [](int16_t) {
        struct Unplugged : FakeLink {
            Unplugged() : FakeLink({}) {}
            bool open(int32_t) override { return false; }
        };
        return std::make_unique<Unplugged>();
    });
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT); // a link that cannot open
    factory.setBackend(vq::PortKind::Usb, usb);
    EXPECT_GT(vq_init(VQRF32_USB, 115200), 0);
}

namespace {

enum class LinkKind { None, Serial, Pcsc, Network };

LinkKind kindOf(const vq::Link* link) {
    if (dynamic_cast<const vq::SerialLink*>(link)) return LinkKind::Serial;
    if (dynamic_cast<const vq::PcscLink*>(link)) return LinkKind::Pcsc;
    if (dynamic_cast<const vq::NetworkLink*>(link)) return LinkKind::Network;
    return LinkKind::None;
}

struct DeviceCase {
    const char* device;
    const char* prefix;
    LinkKind link;
};

} // namespace

class LinkTable : public ::testing::TestWithParam<DeviceCase> {};

// The same table serves every port: a path is a serial device, colons
// further on or not; a prefix picks its row, and one no row knows opens
// nothing rather than being tried as a path.
TEST_P(LinkTable, ADeviceStringOpensTheLinkOfItsPrefix) {
    const DeviceCase& c = GetParam();
    EXPECT_EQ(vq::prefixOf(c.device), c.prefix);
    EXPECT_EQ(kindOf(vq::linkForDevice(c.device).get()), c.link);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LinkTable,
    ::testing::Values(
        DeviceCase{"/dev/ttyUSB0", "", LinkKind::Serial},
        DeviceCase{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "", LinkKind::Serial},
        DeviceCase{"ttyS3", "", LinkKind::Serial}, DeviceCase{"./tcp:emu", "", LinkKind::Serial},
        DeviceCase{":9600", "", LinkKind::Serial}, DeviceCase{"pcsc:", "pcsc:", LinkKind::Pcsc},
        DeviceCase{"pcsc:Virtual PCD 00 00", "pcsc:", LinkKind::Pcsc},
        DeviceCase{"tcp:127.0.0.1:4001", "tcp:", LinkKind::Network},
        DeviceCase{"rfc2217:ds1.example:4001", "rfc2217:", LinkKind::Network},
        DeviceCase{"rfc2217:[::1]:4001", "rfc2217:", LinkKind::Network},
        DeviceCase{"rfc2217://10.0.0.2:2217", "rfc2217:", LinkKind::None}, // not HOST:PORT
        DeviceCase{"ftp:127.0.0.1:21", "ftp:", LinkKind::None},
        DeviceCase{"PCSC:ACR", "PCSC:", LinkKind::None}, DeviceCase{"x-y.z+1:", "x-y.z+1:", LinkKind::None}));

TEST(LinkTable, EveryRowHasItsOwnPrefixAndADevicePathHasOne) {
    std::set<std::string_view> prefixes;
    for (const vq::Transport& t : vq::transports()) {
        EXPECT_TRUE(prefixes.insert(t.prefix).second) << t.prefix;
        EXPECT_EQ(vq::prefixOf(std::string(t.prefix) + "x"), t.prefix);
    }
    EXPECT_TRUE(prefixes.count(""));
}

// VQRF32_USB and VQRF32_COM1-20 go through the table alike: USB does not fall
// back to the emulated reader for a device it cannot open.
TEST(LinkTable, APrefixNoLinkKnowsIsAPortThatCannotBeOpened) {
    vqemu::reset();
    for (const char* variable : {"VQRF32_USB", "VQRF32_COM2"}) {
        setenv(variable, "ftp:127.0.0.1:4001", 1);
        const int16_t port = variable == std::string("VQRF32_USB") ? VQRF32_USB : 1;
        EXPECT_EQ(vq_init(port, 115200), VQ_INIT_NO_PORT) << variable;
        EXPECT_EQ(vq_init_485(port, 115200), VQ_INIT_NO_PORT) << variable;
        unsetenv(variable);
    }
    const int32_t h = vq_init(VQRF32_USB, 115200); // unset again: the emulated reader
    EXPECT_GT(h, 0);
    EXPECT_EQ(vq_exit(h), VQ_OK);
}

TEST_F(FakeLinkTest, ASlowReaderStallsOnlyItsOwnHandle) {
    Gate gate;
    reader = [&](const Request& r) {
        gate.pass(std::chrono::seconds(10));
        return answer(r);
    };
    int32_t slow = open();
    int32_t fast = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(fast, 0);

    auto stalled = std::async(std::launch::async, [&] { return vq_beep(slow, 1); });
    ASSERT_TRUE(gate.waitUntilEntered(std::chrono::seconds(10)));
    // The slow handle is inside its exchange; the other one is not held up.
    EXPECT_EQ(vq_beep(fast, 1), VQ_OK);
    EXPECT_EQ(vq_exit(fast), VQ_OK);
    EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    gate.release();
    EXPECT_EQ(stalled.get(), VQ_OK);
}
