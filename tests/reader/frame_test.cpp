#include "emulator/emulated_reader.h"
#include "vqproto/frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <set>

using namespace vq;

namespace {

// Byte by byte, as a serial line delivers them.
std::vector<std::vector<uint8_t>> feedByteByByte(FrameSplitter& splitter,
                                                 const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t byte : stream)
        for (auto& f : splitter.feed(std::span(&byte, 1)))
            frames.push_back(f);
    return frames;
}

} // namespace

// CRC-16/CCITT-FALSE: its check value, and a bit at a time for every
// length, odd and even, against the table-driven one frames use.
TEST(Frames, CrcIsCcittFalse) {
    const std::string check = "123456789";
    EXPECT_EQ(vq::crc16(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0x29B1);
    std::mt19937 random(7);
    std::vector<uint8_t> data;
    for (size_t length = 0; length < 40; ++length) {
        uint16_t slow = 0xFFFF;
        for (uint8_t b : data) {
            slow ^= static_cast<uint16_t>(b << 8);
            for (int bit = 0; bit < 8; ++bit)
                slow = static_cast<uint16_t>(slow & 0x8000 ? slow << 1 ^ 0x1021 : slow << 1);
        }
        EXPECT_EQ(vq::crc16(data), slow) << length;
        data.push_back(static_cast<uint8_t>(random()));
    }
}

TEST(Frames, RoundTripBothDirections) {
    Request rq{7, Op::Write, {4, 1, 2, 3}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encode(rq, bytes));
    EXPECT_EQ(bytes.size(), 5u + 4u + 2u);
    auto back = decodeRequest(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->address, 7);
    EXPECT_EQ(back->op, Op::Write);
    EXPECT_EQ(back->payload, rq.payload);

    Response rs{7, Op::Read, -3, std::vector<uint8_t>(kMaxPayload, 0xAB)};
    ASSERT_TRUE(encode(rs, bytes));
    auto r = decodeResponse(bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, -3);
    EXPECT_EQ(r->payload.size(), kMaxPayload);
    EXPECT_FALSE(decodeRequest(bytes)); // a response is no request

    rs.payload.push_back(0);
    EXPECT_FALSE(encode(rs, bytes)); // longer than any frame may be
}

// The sequenced form carries its number after the operation code, and the
// answer repeats it; the worked examples of the protocol page are these bytes.
TEST(Frames, SequencedFramesCarryTheirNumber) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encode(Request{kBroadcastAddress, Op::Read, {4}, 0x2C}, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xA6, 0xFF, 0x33, 0x2C, 0x01, 0x00, 0x04, 0x5B, 0xB7}));
    auto rq = decodeRequest(bytes);
    ASSERT_TRUE(rq);
    EXPECT_EQ(rq->sequence, 0x2C);
    EXPECT_EQ(rq->payload, std::vector<uint8_t>{4});

    ASSERT_TRUE(encode(answerTo(*rq, 6), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x59, 0xFF, 0x33, 0x2C, 0x06, 0x00, 0x00, 0x00, 0xD5, 0x11}));
    auto rs = decodeResponse(bytes);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->sequence, 0x2C);
    EXPECT_EQ(rs->status, 6);
    EXPECT_FALSE(decodeRequest(bytes));

    // A plain request is answered plainly.
    ASSERT_TRUE(encode(Request{1, Op::Beep, {10, 0}}, bytes));
    auto plain = decodeRequest(bytes);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->sequence);
    EXPECT_FALSE(answerTo(*plain).sequence);
}

TEST(Frames, AnAnswerIsItsRequestsOnlyWithItsNumber) {
    const auto frame = [](auto message) {
        std::vector<uint8_t> bytes;
        encode(message, bytes);
        return bytes;
    };
    const auto read5 = frame(Request{kBroadcastAddress, Op::Read, {5}, 7});
    const struct {
        const char* what;
        std::vector<uint8_t> answer;
        bool answers;
    } cases[] = {
        {"its own", frame(Response{kBroadcastAddress, Op::Read, 0, std::vector<uint8_t>(16), 7}), true},
        {"a late one", frame(Response{kBroadcastAddress, Op::Read, 0, std::vector<uint8_t>(16), 6}), false},
        {"a plain one", frame(Response{kBroadcastAddress, Op::Read, 0, std::vector<uint8_t>(16)}), false},
        {"another operation's", frame(Response{kBroadcastAddress, Op::Beep, 0, {}, 7}), false},
        {"another reader's", frame(Response{3, Op::Read, 0, std::vector<uint8_t>(16), 7}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answersRequest(c.answer, read5), c.answers) << c.what;
    const auto plainRead = frame(Request{kBroadcastAddress, Op::Read, {5}, std::nullopt});
    EXPECT_TRUE(answersRequest(cases[2].answer, plainRead));
    EXPECT_FALSE(answersRequest(cases[0].answer, plainRead));
}

TEST(Frames, DamagedFramesAreRejected) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(encode(Request{1, Op::Beep, {10, 0}}, good));
    for (size_t i = 0; i < good.size(); ++i) {
        auto bad = good;
        bad[i] ^= 0x40;
        EXPECT_FALSE(decodeRequest(bad)) << "byte " << i;
    }
    EXPECT_FALSE(decodeRequest(std::span(good).first(good.size() - 1)));
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decodeRequest(longer));
    EXPECT_FALSE(decodeRequest({}));
}

TEST(Frames, SplitterFindsFramesInAByteStream) {
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(encode(Response{1, Op::Beep, 0, {}}, a));
    ASSERT_TRUE(encode(Response{1, Op::Read, 0, std::vector<uint8_t>(16, 0x5A)}, b));
    std::vector<uint8_t> stream = {0x00, 0x5A, 0xFF, 0xFF}; // noise, and a start byte with a huge length
    stream.insert(stream.end(), a.begin(), a.end());
    stream.push_back(0x13);
    stream.insert(stream.end(), b.begin(), b.end());

    FrameSplitter splitter(Sender::Reader);
    auto frames = feedByteByByte(splitter, stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], a);
    EXPECT_EQ(frames[1], b);

    // A frame with a bad crc is dropped and the next one still found.
    auto broken = a;
    broken.back() ^= 1;
    broken.insert(broken.end(), a.begin(), a.end());
    auto found = splitter.feed(broken);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], a);
}

TEST(Frames, SplitterFindsBothFormsInOneStream) {
    std::vector<uint8_t> plain, sequenced;
    ASSERT_TRUE(encode(Response{1, Op::Read, 0, std::vector<uint8_t>(16, 0x59)}, plain));
    ASSERT_TRUE(encode(Response{1, Op::Read, 0, std::vector<uint8_t>(16, 0x5A), 0x59}, sequenced));
    std::vector<uint8_t> stream = {0x59, 0x00};
    for (const auto& f : {sequenced, plain, sequenced})
        stream.insert(stream.end(), f.begin(), f.end());
    FrameSplitter splitter(Sender::Reader);
    const auto frames = feedByteByByte(splitter, stream);
    EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{sequenced, plain, sequenced}));
}

TEST(Frames, NoiseAnnouncingALongFrameDoesNotHoldBackARealOne) {
    std::vector<uint8_t> frame;
    ASSERT_TRUE(encode(Request{1, Op::Beep, {10, 0}}, frame));
    std::vector<uint8_t> stream = {0xA5, 0x00, 0x00, 0xFF, 0x03}; // "1023 bytes follow"
    stream.insert(stream.end(), frame.begin(), frame.end());
    FrameSplitter splitter(Sender::Host);
    auto found = feedByteByByte(splitter, stream);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], frame);
}

// Noise a serial line might carry: a start byte announcing the longest frame,
// then a start byte every four bytes announcing a 512-byte one, none with a good crc.
std::vector<uint8_t> craftedNoise(size_t size) {
    std::vector<uint8_t> noise = {0x5A, 0, 0, 0, 0, 0x00, 0x04};
    while (noise.size() < size)
        noise.insert(noise.end(), {0x5A, 0x00, 0x02, 0x00});
    return noise;
}

TEST(Frames, SplitterChecksEachCandidateOnce) {
    FrameSplitter splitter(Sender::Reader);
    auto noise = craftedNoise(8000);
    EXPECT_TRUE(feedByteByByte(splitter, noise).empty());
    auto starts = static_cast<uint64_t>(std::count(noise.begin(), noise.end(), kResponseStart));
    EXPECT_LE(splitter.candidatesChecked(), starts);

    std::vector<uint8_t> frame;
    ASSERT_TRUE(encode(Response{1, Op::Read, 0, std::vector<uint8_t>(16, 0x33)}, frame));
    auto found = splitter.feed(frame);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], frame);
}

TEST(Frames, SplitterGivesTheSameFramesHoweverTheStreamIsCut) {
    std::mt19937 rng(7);
    std::vector<uint8_t> stream = craftedNoise(300), frame;
    for (uint8_t op : {uint8_t{0x10}, uint8_t{0x33}, uint8_t{0x22}}) {
        ASSERT_TRUE(encode(Response{1, static_cast<Op>(op), 0, std::vector<uint8_t>(op % 20, op)}, frame));
        stream.insert(stream.end(), frame.begin(), frame.end());
        for (int i = 0; i < 9; ++i)
            stream.push_back(static_cast<uint8_t>(rng()));
    }
    FrameSplitter whole(Sender::Reader);
    auto expected = whole.feed(stream);
    ASSERT_EQ(expected.size(), 3u);
    for (int round = 0; round < 20; ++round) {
        FrameSplitter cut(Sender::Reader);
        std::vector<std::vector<uint8_t>> frames;
        for (size_t at = 0; at < stream.size();) {
            size_t piece = std::min<size_t>(1 + rng() % 40, stream.size() - at);
            for (auto& f : cut.feed(std::span(stream).subspan(at, piece)))
                frames.push_back(f);
            at += piece;
        }
        EXPECT_EQ(frames, expected) << "round " << round;
    }
}

TEST(Operations, OneTableForLibraryReaderAndDocumentation) {
    // docs/protocol.md lists the same codes and names as the table.
    std::ifstream doc(TAPLAB_SOURCE_DIR "/docs/protocol.md");
    ASSERT_TRUE(doc);
    std::set<std::pair<int, std::string>> documented, coded;
    const std::regex row(R"(^\| ([0-9A-F]{2}) \| (\w+) \|)");
    for (std::string line; std::getline(doc, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) documented.insert({std::stoi(m[1], nullptr, 16), m[2]});
    }
    for (auto& o : operations()) {
        coded.insert({static_cast<int>(o.op), std::string(o.name)});
        EXPECT_EQ(findOperation(o.op), &o);
    }
    EXPECT_EQ(documented, coded);
    EXPECT_EQ(findOperation(static_cast<Op>(0x7F)), nullptr);
}

TEST(Frames, ReaderRefusesAPayloadOfTheWrongSizeBeforeActing) {
    vqemu::EmulatedReader reader;
    std::vector<uint8_t> frame;
    for (auto request :
         {Request{0xFF, Op::ChangeAddress, {7, 0}}, Request{0xFF, Op::Beep, {10, 0, 0}},
          Request{0xFF, Op::LoadKey, {0, 0, 1, 2, 3, 4, 5, 6, 7}},
          Request{0xFF, Op::DisplayText, std::vector<uint8_t>(17, '1')},
          Request{0xFF, Op::ChangeAddress, {0xFF}}}) { // every reader's address, never one's own
        ASSERT_TRUE(encode(request, frame));
        auto answer = decodeResponse(reader.receive(frame, 115200));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 5);
    }
    auto state = reader.state();
    EXPECT_EQ(state.address, 1);
    EXPECT_TRUE(state.beeps.empty());
    EXPECT_TRUE(state.displayText.empty());
    EXPECT_EQ(reader.key(0, false, 0), vqemu::kDefaultKey);
}

TEST(Frames, PayloadReaderStopsAtTheEnd) {
    const uint8_t data[] = {1, 2, 3};
    PayloadReader in(data);
    EXPECT_EQ(in.u16(), 0x0201);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.u32(), 0u); // only one byte left
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(in.raw(1).empty());
}
