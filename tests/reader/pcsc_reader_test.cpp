// The PC/SC reader's side of our operations against a scripted channel: what
// goes to the card, and what comes of answers no real card should give.
#include "links/pcsc/pcsc_reader.h"

#include "vqrf32.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using vq::CardIo;
using vq::Op;
using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kAtr1K = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                      0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};

class ScriptedChannel : public vq::CardChannel {
public:
    explicit ScriptedChannel(std::string name) : name_(std::move(name)) {}
    const std::string& readerName() const override { return name_; }
    bool connected() const override { return connected_; }
    CardIo connect() override {
        ++connects;
        connected_ = true;
        return CardIo::Ok;
    }
    CardIo reset(bool) override {
        ++resets;
        return CardIo::Ok;
    }
    void disconnect(bool) override { connected_ = false; }
    CardIo status() override {
        if (!connected_) return CardIo::NoCard;
        if (cardStatus != CardIo::Ok) connected_ = false;
        return cardStatus;
    }
    Bytes atr() const override { return atr_; }
    CardIo transmit(std::span<const uint8_t> apdu, Bytes& answer) override {
        sent.emplace_back(apdu.begin(), apdu.end());
        if (answers.empty()) return CardIo::Failed;
        auto [io, bytes] = answers.front();
        answers.pop_front();
        answer = bytes;
        if (io != CardIo::Ok) connected_ = false;
        return io;
    }

    std::deque<std::pair<CardIo, Bytes>> answers;
    std::vector<Bytes> sent;
    int connects = 0, resets = 0;
    CardIo cardStatus = CardIo::Ok; // what status() says of the connected card
    Bytes atr_ = kAtr1K;

private:
    std::string name_;
    bool connected_ = false;
};

class PcscReaderTest : public ::testing::Test {
protected:
    PcscReaderTest() {
        auto c = std::make_unique<ScriptedChannel>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        channel = c.get();
        reader = std::make_unique<vq::PcscReader>(std::move(c), nullptr);
    }

    void answer(Bytes bytes, CardIo io = CardIo::Ok) { channel->answers.emplace_back(io, std::move(bytes)); }
    int16_t run(Op op, Bytes payload, Bytes* out = nullptr) {
        Bytes a;
        int16_t st = reader->handle(op, payload, a);
        if (out) *out = a;
        return st;
    }
    // The card requested and selected, its sector 1 authenticated.
    void selectAndAuthenticate() {
        answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
        ASSERT_EQ(run(Op::Card, {1}), VQ_OK);
        answer({0x90, 0x00});
        answer({0x90, 0x00});
        ASSERT_EQ(run(Op::AuthStored, {0, 1}), VQ_OK);
        channel->sent.clear();
    }

    ScriptedChannel* channel = nullptr;
    std::unique_ptr<vq::PcscReader> reader;
};

TEST(PcscAtr, CardKindFromTheAnswerToReset) {
    using K = vq::PcscCard::Kind;
    auto with = [](uint8_t name) {
        Bytes atr = kAtr1K;
        atr[14] = name;
        return atr;
    };
    struct Case {
        Bytes atr;
        K kind;
    };
    const Case cases[] = {
        {kAtr1K, K::Classic1K},
        {with(0x02), K::Classic4K},
        {with(0x03), K::Ultralight},
        {with(0x26), K::Unknown}, // a storage card we have no layout for
        {Bytes(kAtr1K.begin(), kAtr1K.begin() + 13), K::Unknown},
        {{0x3B, 0x86, 0x80, 0x01, 0x54, 0x41, 0x50, 0x50, 0x52, 0x4F, 0x0F}, K::Iso14443_4},
        {{0x3B, 0x66, 0x00, 0x00, 0x54, 0x41, 0x50, 0x4C, 0x41, 0x42}, K::Unknown},
        {{}, K::Unknown},
    };
    for (const Case& k : cases)
        EXPECT_EQ(vq::cardKindOfAtr(k.atr), k.kind) << ::testing::PrintToString(k.atr);
}

TEST_F(PcscReaderTest, TheStoredKeyGoesToTheVolatileSlotBeforeAuthenticating) {
    ASSERT_EQ(run(Op::LoadKey, {5, 9, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}), VQ_OK);
    answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
    Bytes serial;
    ASSERT_EQ(run(Op::Card, {1}, &serial), VQ_OK);
    EXPECT_EQ(serial, (Bytes{0x8A, 0x51, 0x3C, 0xD4}));
    answer({0x90, 0x00});
    answer({0x90, 0x00});
    ASSERT_EQ(run(Op::AuthStored, {5, 9}), VQ_OK);
    ASSERT_EQ(channel->sent.size(), 3u);
    EXPECT_EQ(channel->sent[0], (Bytes{0xFF, 0xCA, 0x00, 0x00, 0x00})) << "GET DATA: the serial";
    EXPECT_EQ(channel->sent[1], (Bytes{0xFF, 0x82, 0x00, 0x00, 0x06, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(channel->sent[2], (Bytes{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 36, 0x61, 0x00}))
        << "key B, the sector's first block";
}

TEST_F(PcscReaderTest, ShortOrEmptyAnswersAreLinkFailuresNeverData) {
    struct Case {
        const char* what;
        Op op;
        Bytes payload;
        Bytes answer;
    };
    const Case cases[] = {
        {"empty answer to a read", Op::Read, {4}, {}},
        {"one byte", Op::Read, {4}, {0x90}},
        {"a block of 15 bytes", Op::Read, {4}, Bytes(15, 0x11) + Bytes{0x90, 0x00}},
        {"a value of 3 bytes", Op::ReadValue, {5}, {0x00, 0x00, 0x01, 0x90, 0x00}},
        {"empty answer to a write", Op::Write, Bytes{5} + Bytes(16, 0), {}},
        {"a status word no card gives", Op::Write, Bytes{5} + Bytes(16, 0), {0x12, 0x34}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        selectAndAuthenticate();
        answer(k.answer);
        Bytes out{0xEE};
        EXPECT_EQ(run(k.op, k.payload, &out), VQ_ERR_LINK);
        EXPECT_TRUE(out.empty() || out == Bytes{0xEE}) << "no data handed on";
    }
}

TEST_F(PcscReaderTest, EachStatusWordGivesItsStatus) {
    const Bytes ok{0x90, 0x00};
    struct Case {
        const char* what;
        Op op;
        Bytes payload;
        std::vector<Bytes> answers;
        int16_t status;
    };
    const Case cases[] = {
        {"LOAD KEYS refused", Op::AuthStored, {0, 1}, {{0x63, 0x00}}, VQ_ERR_AUTH},
        {"no LOAD KEYS on this reader", Op::AuthStored, {0, 1}, {{0x6D, 0x00}}, VQ_ERR_NOT_SUPPORTED},
        {"LOAD KEYS, a word no reader gives", Op::AuthStored, {0, 1}, {{0x12, 0x34}}, VQ_ERR_LINK},
        {"the key refused", Op::AuthStored, {0, 1}, {ok, {0x63, 0x00}}, VQ_ERR_AUTH},
        {"no GENERAL AUTHENTICATE", Op::AuthStored, {0, 1}, {ok, {0x6A, 0x81}}, VQ_ERR_NOT_SUPPORTED},
        {"a block outside the card", Op::Read, {4}, {{0x6A, 0x82}}, VQ_ERR_ARG},
        {"a read refused", Op::Read, {4}, {{0x69, 0x82}}, VQ_ERR_ACCESS},
        {"no value commands", Op::Increment, {5, 1, 0, 0, 0}, {{0x6E, 0x00}}, VQ_ERR_NOT_SUPPORTED},
        {"not a value block", Op::Increment, {5, 1, 0, 0, 0}, {{0x63, 0x00}}, VQ_ERR_NOT_VALUE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.op == Op::AuthStored) {
            answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
            ASSERT_EQ(run(Op::Card, {1}), VQ_OK);
        } else {
            selectAndAuthenticate();
        }
        for (const Bytes& a : k.answers)
            answer(a);
        EXPECT_EQ(run(k.op, k.payload), k.status);
        EXPECT_TRUE(channel->answers.empty()) << "every answer taken";
        channel->answers.clear();
    }
}

TEST_F(PcscReaderTest, AnUnusableSerialIsALinkFailure) {
    answer({0x90, 0x00});
    EXPECT_EQ(run(Op::Request, {0}), VQ_ERR_LINK);
    answer({1, 2, 3, 4, 5, 0x90, 0x00});
    EXPECT_EQ(run(Op::Request, {0}), VQ_ERR_LINK);
}

TEST_F(PcscReaderTest, ACardResetOrRemovedBehindOurBackIsConnectedAgainByTheRequest) {
    for (CardIo io : {CardIo::Reset, CardIo::NoCard}) {
        answer({}, io);
        answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
        const int before = channel->connects;
        channel->sent.clear();
        Bytes tag;
        ASSERT_EQ(run(Op::Request, {1}, &tag), VQ_OK);
        EXPECT_EQ(tag, (Bytes{0x04, 0x00}));
        EXPECT_GT(channel->connects, before);
        EXPECT_EQ(channel->sent.size(), 2u) << "GET DATA once more on the new connection";
    }
    // Gone mid-operation: no card, and no selection left.
    selectAndAuthenticate();
    answer({}, CardIo::NoCard);
    EXPECT_EQ(run(Op::Read, {4}), VQ_NO_CARD);
    EXPECT_EQ(run(Op::Read, {4}), VQ_ERR_NOT_SELECTED);
}

TEST_F(PcscReaderTest, AHaltedCardThatLeftLetsTheNextCardAnswerIdleRequests) {
    struct Case {
        CardIo status; // of the halted card when the request comes
        int16_t result;
    };
    for (const Case k :
         {Case{CardIo::NoCard, VQ_OK}, Case{CardIo::Reset, VQ_OK}, Case{CardIo::Failed, VQ_ERR_LINK}}) {
        SCOPED_TRACE(static_cast<int>(k.status));
        selectAndAuthenticate();
        ASSERT_EQ(run(Op::Halt, {}), VQ_OK);
        EXPECT_EQ(run(Op::Request, {0}), VQ_NO_CARD) << "still there, still halted";
        EXPECT_TRUE(channel->sent.empty()) << "a halted card hears nothing";
        channel->cardStatus = k.status;
        answer({0x11, 0x22, 0x33, 0x44, 0x90, 0x00});
        EXPECT_EQ(run(Op::Request, {0}), k.result);
        channel->cardStatus = CardIo::Ok;
        channel->answers.clear();
    }
}

TEST_F(PcscReaderTest, ARefusalNeedsANewRequestThatResetsTheCard) {
    selectAndAuthenticate();
    answer({0x63, 0x00});
    EXPECT_EQ(run(Op::Read, {4}), VQ_ERR_ACCESS);
    EXPECT_EQ(run(Op::Read, {4}), VQ_ERR_NOT_SELECTED);
    answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
    const int resets = channel->resets;
    ASSERT_EQ(run(Op::Card, {0}), VQ_OK);
    EXPECT_EQ(channel->resets, resets + 1) << "the reader activates the card anew";
}

TEST_F(PcscReaderTest, NothingReachesTheCardThatWouldDamageIt) {
    const Bytes trailerValue{7, 1, 0, 0, 0};
    const Bytes block0{0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        Op op;
        Bytes payload;
        int16_t status;
    };
    const Case cases[] = {
        {"a value over the trailer", Op::InitValue, trailerValue, VQ_ERR_NOT_VALUE},
        {"a value in block 0", Op::InitValue, block0, VQ_ERR_NOT_VALUE},
        {"block 0 written", Op::Write, Bytes(17, 0), VQ_ERR_ACCESS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.op == Op::Write || k.payload[0] == 0) {
            answer({0x8A, 0x51, 0x3C, 0xD4, 0x90, 0x00});
            ASSERT_EQ(run(Op::Card, {1}), VQ_OK);
            answer({0x90, 0x00});
            answer({0x90, 0x00});
            ASSERT_EQ(run(Op::AuthStored, {0, 0}), VQ_OK);
            channel->sent.clear();
        } else {
            selectAndAuthenticate();
        }
        EXPECT_EQ(run(k.op, k.payload), k.status);
        EXPECT_TRUE(channel->sent.empty());
    }
}

} // namespace
