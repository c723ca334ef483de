// The links under the C operations: which port opens what, the checks on a
// reader's answer, and handles that do not wait for one another.
#include "fake_link.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <cstring>
#include <future>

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

    auto usb = factory.setBackend(vq::Transport::Usb, {});
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT); // no backend
    factory.setBackend(vq::Transport::Usb, [](int16_t) {
        struct Unplugged : FakeLink {
            Unplugged() : FakeLink({}) {}
            bool open(int32_t) override { return false; }
        };
        return std::make_unique<Unplugged>();
    });
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT); // a link that cannot open
    factory.setBackend(vq::Transport::Usb, usb);
    EXPECT_GT(vq_init(VQRF32_USB, 115200), 0);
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
