/*
 * Exercises the trace machinery at three levels: the field layouts that turn a payload into words,
 * the maskers that zero key and password bytes in frames, line captures and APDUs before anything
 * is traced, and the C API that feeds a watcher callback and a rotating pcapng file. Frames are
 * built with `encode` so their headers and crcs match real traffic, then masked in place and
 * compared byte for byte. The `Tracing` fixture shares one file path between its tests, and
 * `Trace::instance()` is shared by all of them. Its TearDown detaches the watcher and stops the
 * trace before deleting the file, so no test leaves a trace running for the next one.
 */
#include "core/trace.h"
#include "core/trace_masks.h"
#include "vqproto/frame.h"
#include "vqproto/payload_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace vq;

namespace {

// For every operation, both the request and the response layout are parsed and the sizes of their
// fields are summed. A field of size 0 takes whatever is left of the payload. For example,
// "keymode:u8 sector:u8 key:bytes6" sums to 8, so the operation's payload must be exactly 8 bytes
// at its minimum and at its maximum.
TEST(PayloadFields, EveryOperationsFieldsCoverItsPayloads) {
    for (const Operation& o : operations()) {
        for (const auto& [layout, size] :
             {std::pair{o.requestFields, o.request}, {o.responseFields, o.response}}) {
            const auto fields = parseFields(layout);
            ASSERT_TRUE(fields) << o.name << ": " << layout;
            const size_t fixed =
                std::accumulate(fields->begin(), fields->end(), size_t{0},
                                [](size_t sum, const PayloadField& f) { return sum + f.size; });
            // Only a last field can take the rest. An empty list has no such field, so it must
            // describe a payload that is exactly zero bytes long.
            const bool rest = !fields->empty() && fields->back().size == 0;
            // Fixed fields cover a payload of one size; a last field that takes
            // the rest starts within the shortest payload.
            if (rest)
                EXPECT_LE(fixed, size.min) << o.name << ": " << layout;
            else
                EXPECT_TRUE(fixed == size.min && fixed == size.max) << o.name << ": " << layout;
        }
    }
}

// Worked readings: an x32 is read little-endian, so 8A 51 3C D4 becomes 0xD43C518A. An i32 of FE
// FF FF FF is -2. A u16 of 10 01 is 0x0110, which is 272. In text, both 0x01 and a quote mark are
// shown as dots. Bytes past the last field are shown as a trailing "+" with their hex. A field
// that is cut short shows only what arrived.
TEST(PayloadFields, APayloadToldByItsFields) {
    const struct {
        const char* layout;
        std::vector<uint8_t> payload;
        const char* told;
    } cases[] = {
        {"keymode:u8 sector:u8 key:bytes6",
         {4, 1, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5},
         "keymode=4 sector=1 key=A0A1A2A3A4A5"},
        {"serial:x32", {0x8A, 0x51, 0x3C, 0xD4}, "serial=0xD43C518A"},
        {"block:u8 value:i32", {5, 0xFE, 0xFF, 0xFF, 0xFF}, "block=5 value=-2"},
        {"text:text", {'O', 'K', 0x01, '"'}, "text=\"OK..\""},
        {"offset:u16 data:bytes", {0x10, 0x01, 0xAB}, "offset=272 data=AB"},
        {"block:u8", {1, 2, 3}, "block=1 +0203"},         // more than the fields hold
        {"block:u8 data:bytes16", {9, 1}, "block=9 +01"}, // a field cut short
        {"", {}, ""},
    };
    // An empty layout with an empty payload must describe as an empty string, not fail.
    for (const auto& c : cases)
        EXPECT_EQ(describePayload(c.layout, c.payload), c.told) << c.layout;
}

// The refused lists are: a name with no type, a type with no name, an unknown type, a rest-taking
// field that is not last, a zero-length byte field, and a non-numeric byte count.
TEST(PayloadFields, MalformedListsAreRefused) {
    for (const char* layout : {"block", ":u8", "block:u7", "data:bytes block:u8", "key:bytes0", "key:bytesx"})
        EXPECT_FALSE(parseFields(layout)) << layout;
}

// The tests below slice a request's payload as bytes 5 up to two before the end, which is the
// encoded header and the trailing crc as these frames lay them out.
std::vector<uint8_t> request(Op op, std::vector<uint8_t> payload) {
    std::vector<uint8_t> frame;
    encode(Request{kBroadcastAddress, op, std::move(payload)}, frame);
    return frame;
}

// Answers carry a 0 in the status position. Their payload slices start at byte 7.
std::vector<uint8_t> answer(Op op, std::vector<uint8_t> payload) {
    std::vector<uint8_t> frame;
    encode(Response{kBroadcastAddress, op, 0, std::move(payload)}, frame);
    return frame;
}

// This stands in for a block of six key bytes, four bytes that must stay as they are, and six more
// key bytes. `holdsKey` looks for the two six-byte runs 1..6 and 11..16.
std::vector<uint8_t> trailer() {
    return {1, 2, 3, 4, 5, 6, 0xFF, 0x07, 0x80, 0x69, 11, 12, 13, 14, 15, 16};
}

// This is the expected form of `trailer()` after masking: both six-byte runs are zeroed and bytes
// 6 to 9 are kept.
std::vector<uint8_t> maskedTrailer() {
    return {0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69, 0, 0, 0, 0, 0, 0};
}

// Write payloads start with the block number, so the trailer's bytes follow one byte later.
std::vector<uint8_t> withBlock(uint8_t block, std::vector<uint8_t> data) {
    data.insert(data.begin(), block);
    return data;
}

// Each case gives a payload and what must remain of it. Writes to block 7 and to block 255 are
// masked as trailers, while block 6 is left whole. Bytes that address the key, such as the key
// mode and sector or block numbers, stay as they were. WriteFm11rf005 and AuthStored carry nothing
// to mask.
TEST(TraceMasks, KeysAndPasswordsInRequestsBecomeZeros) {
    const struct {
        Op op;
        std::vector<uint8_t> payload, shown;
    } cases[] = {
        {Op::LoadKey, {0, 1, 1, 2, 3, 4, 5, 6}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {Op::AuthKey, {4, 7, 1, 2, 3, 4, 5, 6}, {4, 7, 0, 0, 0, 0, 0, 0}},
        {Op::Write, withBlock(7, trailer()), withBlock(7, maskedTrailer())},
        {Op::Write, withBlock(255, trailer()), withBlock(255, maskedTrailer())}, // an FM11RF32 trailer
        {Op::Write, withBlock(6, trailer()), withBlock(6, trailer())},           // a data block stays
        {Op::AuthShc1102, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {Op::WriteShc1102, {8, 1, 2, 3, 4}, {8, 0, 0, 0, 0}},
        {Op::WriteFm11rf005, {9, 1, 2, 3, 4}, {9, 1, 2, 3, 4}},
        {Op::AuthStored, {0, 1}, {0, 1}},
    };
    for (const auto& c : cases) {
        auto frame = request(c.op, c.payload);
        const bool masked = maskRequestFrame(frame);
        // The return value must say exactly whether any byte changed, so both the unchanged cases
        // and the masked ones are checked.
        EXPECT_EQ(masked, c.payload != c.shown) << static_cast<int>(c.op);
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 5, frame.end() - 2), c.shown)
            << static_cast<int>(c.op);
    }
}

// An answer cannot be judged on its own: the request decides whether it is masked. The same
// trailer bytes are masked when block 3 was read and left alone when block 4 was read.
TEST(TraceMasks, AKeyReadBackBecomesZerosAndOtherBlocksStay) {
    auto keys = answer(Op::Read, trailer());
    EXPECT_TRUE(maskAnswerFrame(request(Op::Read, {3}), keys));
    EXPECT_EQ(std::vector<uint8_t>(keys.begin() + 7, keys.end() - 2), maskedTrailer());

    auto data = answer(Op::Read, trailer());
    EXPECT_FALSE(maskAnswerFrame(request(Op::Read, {4}), data));
    // A frame that is not masked must come back identical, crc included.
    EXPECT_EQ(data, answer(Op::Read, trailer()));

    auto password = answer(Op::ReadShc1102, {1, 2, 3, 4});
    EXPECT_TRUE(maskAnswerFrame(request(Op::ReadShc1102, {8}), password));
    EXPECT_EQ(std::vector<uint8_t>(password.begin() + 7, password.end() - 2),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

// These sequenced builders carry a sequence number, so a late answer can be matched to the request
// it belongs to. Below, the trailer read uses 20 and the data read uses 21.
std::vector<uint8_t> sequencedRequest(Op op, std::vector<uint8_t> payload, uint8_t sequence) {
    std::vector<uint8_t> frame;
    encode(Request{kBroadcastAddress, op, std::move(payload), sequence}, frame);
    return frame;
}

std::vector<uint8_t> sequencedAnswer(Op op, std::vector<uint8_t> payload, uint8_t sequence) {
    std::vector<uint8_t> frame;
    encode(Response{kBroadcastAddress, op, 0, std::move(payload), sequence}, frame);
    return frame;
}

// The frame with another payload of the same size and its crc as it was: masking keeps crcs.
std::vector<uint8_t> withPayload(std::vector<uint8_t> frame, const std::vector<uint8_t>& payload) {
    // The payload is overwritten in the bytes just before the two-byte crc, and the crc itself is
    // not recomputed. Expected frames built this way therefore also check that masking leaves the
    // crc untouched.
    std::copy(payload.begin(), payload.end(), frame.end() - 2 - static_cast<std::ptrdiff_t>(payload.size()));
    return frame;
}

// This concatenates frames as they would follow one another on a line.
std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The check is true if either six-byte key run from `trailer()` appears anywhere in the bytes.
bool holdsKey(const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> keyA{1, 2, 3, 4, 5, 6}, keyB{11, 12, 13, 14, 15, 16};
    return std::search(bytes.begin(), bytes.end(), keyA.begin(), keyA.end()) != bytes.end() ||
           std::search(bytes.begin(), bytes.end(), keyB.begin(), keyB.end()) != bytes.end();
}

// What comes off a line during one exchange, late answers, garbled and cut
// ones among it: no key byte stays, and what holds none is left as it came.
TEST(TraceMasks, LineBytesLoseEveryKeyWhateverArrives) {
    // The fixtures are built as follows. `corrupted` flips bits in the crc's last byte, so the
    // frame fails its check. `cut` and `cutData` drop their last five bytes. `beep` asks for
    // nothing that holds a key.
    const std::vector<uint8_t> data(16, 0x44);
    const auto readData = sequencedRequest(Op::Read, {6}, 21);
    const auto readTrailer = sequencedRequest(Op::Read, {7}, 20);
    const auto lateTrailer = sequencedAnswer(Op::Read, trailer(), 20);
    const auto dataAnswer = sequencedAnswer(Op::Read, data, 21);
    auto corrupted = sequencedAnswer(Op::Read, trailer(), 20);
    corrupted.back() ^= 0x5A;
    const auto cut = std::vector<uint8_t>(lateTrailer.begin(), lateTrailer.end() - 5);
    const auto cutData = std::vector<uint8_t>(dataAnswer.begin(), dataAnswer.end() - 5);
    const std::vector<uint8_t> noise{0x00, 0x59, 0x13};
    const auto beep = sequencedRequest(Op::Beep, {1, 0}, 22);

    // An empty `shown` means every byte must end as zero. That is expected where the bytes cannot
    // be parsed as a whole frame while a trailer read is pending.
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> asked; // the exchange's request first
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> shown; // empty: every byte zero
    } cases[] = {
        {"a late trailer answer before the data block's own",
         {readData, readTrailer},
         joined({lateTrailer, dataAnswer}),
         joined({withPayload(lateTrailer, maskedTrailer()), dataAnswer})},
        {"a late answer to a request no longer remembered: its whole payload",
         {readData},
         joined({lateTrailer, dataAnswer}),
         joined({withPayload(lateTrailer, std::vector<uint8_t>(16, 0)), dataAnswer})},
        {"a plain answer does not say its block: masked as a trailer when one is pending",
         {request(Op::Read, {6}), request(Op::Read, {7})},
         answer(Op::Read, trailer()),
         withPayload(answer(Op::Read, trailer()), maskedTrailer())},
        {"a corrupted trailer answer", {readTrailer}, corrupted, {}},
        {"a trailer answer cut short", {readTrailer}, cut, {}},
        {"noise around a trailer answer",
         {readTrailer},
         joined({noise, lateTrailer, noise}),
         joined({{0, 0, 0}, withPayload(lateTrailer, maskedTrailer()), {0, 0, 0}})},
        {"nothing that can hold a key is asked: noise stays",
         {beep},
         joined({noise, cutData}),
         joined({noise, cutData})},
    };
    // Each case is checked three ways: no key run remains, the exact expected bytes are produced,
    // and the return value reports a change only if the bytes differ from their input.
    for (const auto& c : cases) {
        auto bytes = c.bytes;
        const bool masked = maskLineBytes(bytes, c.asked);
        EXPECT_FALSE(holdsKey(bytes)) << c.what;
        // An empty expectation is expanded to zeros of the input's own length, so the cut and
        // corrupted cases compare at full size.
        const auto shown = c.shown.empty() ? std::vector<uint8_t>(bytes.size(), 0) : c.shown;
        EXPECT_EQ(bytes, shown) << c.what;
        EXPECT_EQ(masked, bytes != c.bytes) << c.what;
    }
}

// The first command loads six key bytes after a five-byte header whose last byte is the length 6,
// and only those six bytes are zeroed. The second is an update of block 7 with 16 bytes, which
// masks like a trailer write. The third is an answer to a read of block 0x0B, that is block 11,
// which is masked and keeps its two status bytes 90 00. The last is a select, which is left alone
// and returns false.
TEST(TraceMasks, ApdusThatCarryKeys) {
    std::vector<uint8_t> load{0xFF, 0x82, 0x00, 0x00, 0x06, 1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(maskApduCommand(load));
    EXPECT_EQ(load, (std::vector<uint8_t>{0xFF, 0x82, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0, 0}));

    std::vector<uint8_t> update{0xFF, 0xD6, 0x00, 0x07, 0x10};
    const auto keys = trailer();
    update.insert(update.end(), keys.begin(), keys.end());
    EXPECT_TRUE(maskApduCommand(update));
    EXPECT_EQ(std::vector<uint8_t>(update.begin() + 5, update.end()), maskedTrailer());

    auto readBack = trailer();
    readBack.insert(readBack.end(), {0x90, 0x00});
    EXPECT_TRUE(maskApduAnswer(std::vector<uint8_t>{0xFF, 0xB0, 0x00, 0x0B, 0x10}, readBack));
    auto expected = maskedTrailer();
    expected.insert(expected.end(), {0x90, 0x00});
    EXPECT_EQ(readBack, expected);

    std::vector<uint8_t> select{0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
    EXPECT_FALSE(maskApduCommand(select));
}

// A bound is written as a file count, an x or X, and a size with an optional k, m or g suffix in
// either case. For example, "8x64M" is 8 files of 64 << 20 = 67108864 bytes. The count must be 1
// to 1000 and the size at least 4096, which is why "8x3K" (3072 bytes) fails. Signs, spaces, other
// suffixes, extra parts and values that overflow are all refused.
TEST(TraceBound, FilesTimesSizeOrNothing) {
    const struct {
        const char* text;
        uint32_t files; // 0: refused
        uint64_t bytes;
    } cases[] = {
        {"8x64M", 8, 64u << 20},
        {"1X1g", 1, 1u << 30},
        {"1000x4k", 1000, 4096},
        {"3x4096", 3, 4096},
        {"", 0, 0},
        {"8", 0, 0},
        {"x64M", 0, 0},
        {"8x", 0, 0},
        {"8xM", 0, 0},
        {"8x64MB", 0, 0},
        {"8x64T", 0, 0},
        {"0x64M", 0, 0},    // no file to keep
        {"1001x64M", 0, 0}, // more than the most files
        {"8x4095", 0, 0},   // too small for a file
        {"8x3K", 0, 0},
        {"-1x64M", 0, 0},
        {"+8x64M", 0, 0},
        {" 8x64M", 0, 0},
        {"8x64M ", 0, 0},
        {"8x6x4", 0, 0},
        {"99999999999999999999x1M", 0, 0},
        {"8x99999999999G", 0, 0}, // more bytes than a count holds
    };
    for (const auto& c : cases) {
        const auto bound = parseTraceBound(c.text);
        // ASSERT stops the iteration before a missing bound is dereferenced. A `files` of 0 in the
        // table marks a text that must be refused.
        ASSERT_EQ(bound.has_value(), c.files != 0) << '"' << c.text << '"';
        if (!bound) continue;
        EXPECT_EQ(bound->files, c.files) << c.text;
        EXPECT_EQ(bound->bytes, c.bytes) << c.text;
    }
}

} // namespace

#include "emulator_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// This is one exchange as the watcher reported it, held in a vector the test owns.
struct Watched {
    std::string name, request, answer;
    int16_t status;
    int32_t handle;
};

// `collect` is the watch callback. Its context is the `seen` vector passed to `vq_trace_watch`.
void collect(const vq_exchange* e, void* context) {
    static_cast<std::vector<Watched>*>(context)->push_back(
        {e->name, e->request, e->answer, e->status, e->handle});
}

class Tracing : public EmulatorTest {
protected:
    // The watcher is detached and the trace stopped first, then the file is removed. Otherwise a
    // later exchange could call `collect` on a vector that no longer exists, or a stopped test
    // could leave a trace running.
    void TearDown() override {
        vq_trace_watch(nullptr, nullptr);
        vq_trace_stop();
        std::filesystem::remove(path);
        EmulatorTest::TearDown();
    }

    // Authenticates sector 0 with the factory key and reads its trailer.
    void readTrailer() {
        // Selecting the card, authenticating block 3 with the default key, and reading block 3
        // gives three exchanges: Card, AuthKey and Read.
        uint32_t serial = 0;
        ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
        ASSERT_EQ(vq_authentication_passaddr(h, 0, 3, vqemu::kDefaultKey.data()), VQ_OK);
        uint8_t data[16];
        ASSERT_EQ(vq_read(h, 3, data), VQ_OK);
    }

    // The file is read whole on each call, so polling it shows whatever has been flushed so far.
    std::string fileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    const std::string path = ::testing::TempDir() + "trace_test.pcapng";
};

// The watcher hears three exchanges from the first `readTrailer`, plus the refused read of block
// 200, for four in total. The three exchanges after `vq_trace_watch(nullptr, nullptr)` must not
// arrive.
TEST_F(Tracing, AWatcherHearsEachExchangeInWordsWithTheKeyMasked) {
    std::vector<Watched> seen;
    ASSERT_EQ(vq_trace_watch(collect, &seen), VQ_OK);
    readTrailer();
    uint8_t data[16];
    const int16_t refused = vq_read(h, 200, data); // no such block on the card
    ASSERT_NE(refused, VQ_OK);
    ASSERT_EQ(vq_trace_watch(nullptr, nullptr), VQ_OK);
    readTrailer();

    ASSERT_EQ(seen.size(), 4u) << "the exchanges after the watcher stopped are not heard";
    EXPECT_EQ(seen[0].name, "Card");
    EXPECT_EQ(seen[0].request, "mode=0");
    EXPECT_EQ(seen[0].answer.rfind("serial=0x", 0), 0u);
    EXPECT_EQ(seen[1].name, "AuthKey");
    // The key sent with AuthKey is shown as twelve zero digits, not as the default key.
    EXPECT_EQ(seen[1].request, "keymode=0 block=3 key=000000000000");
    EXPECT_EQ(seen[2].name, "Read");
    EXPECT_EQ(seen[2].request, "block=3");
    // The trailer read back is masked too: its first six bytes show as zeros.
    EXPECT_EQ(seen[2].answer.substr(0, 17), "data=000000000000");
    EXPECT_EQ(seen[3].request, "block=200");
    EXPECT_EQ(seen[3].status, refused);
    // A refused exchange still reaches the watcher, with its status and an empty answer.
    EXPECT_EQ(seen[3].answer, "");
    for (const auto& w : seen) {
        EXPECT_EQ(w.status, &w == &seen[3] ? refused : VQ_OK);
        EXPECT_EQ(w.handle, h);
    }
}

// The trace is run twice on the same path, first with keep 0 and then with keep 1. Each file must
// start with the four-byte pcapng section marker, and the default key's bytes may appear only when
// keep is 1.
TEST_F(Tracing, TheFileHoldsNoKeyUnlessAskedTo) {
    const std::string key(vqemu::kDefaultKey.begin(), vqemu::kDefaultKey.end());
    for (const uint8_t keep : {uint8_t{0}, uint8_t{1}}) {
        ASSERT_EQ(vq_trace_start(path.c_str(), keep), VQ_OK);
        readTrailer();
        ASSERT_EQ(vq_trace_stop(), VQ_OK);
        const std::string bytes = fileBytes();
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x0A\x0D\x0D\x0A", 4)) << "a pcapng section";
        EXPECT_EQ(bytes.find(key) != std::string::npos, keep == 1) << "keep keys " << int(keep);
    }
}

// A limit is refused while no trace runs. Once one runs, at most 1000 files and at least 4096
// bytes per file are accepted, and 0 files with 0 bytes lifts the bound. A null counter is
// refused, and a fresh trace reports no drops.
TEST_F(Tracing, ABoundNeedsARunningTraceAndRoomForItsFiles) {
    EXPECT_EQ(vq_trace_limit(4, 1 << 20), VQ_ERR_ARG) << "no trace runs";
    ASSERT_EQ(vq_trace_start(path.c_str(), 0), VQ_OK);
    const struct {
        uint32_t files;
        uint64_t bytes;
        int16_t status;
    } cases[] = {
        {4, 1 << 20, VQ_OK},
        {1, 4096, VQ_OK},            // the least a file holds
        {0, 0, VQ_OK},               // unbounded
        {1, 4095, VQ_ERR_ARG},       // too small for a file
        {1001, 1 << 20, VQ_ERR_ARG}, // more than the most files
    };
    for (const auto& c : cases)
        EXPECT_EQ(vq_trace_limit(c.files, c.bytes), c.status) << c.files << " x " << c.bytes;
    EXPECT_EQ(vq_trace_dropped(nullptr), VQ_ERR_ARG);
    uint64_t dropped = 1;
    EXPECT_EQ(vq_trace_dropped(&dropped), VQ_OK);
    EXPECT_EQ(dropped, 0u);
}

// A record waits for others to share a write, but not for long: the trace's
// own thread writes it out though no other record comes.
TEST_F(Tracing, ARecordReachesTheFileSoonWithoutAnother) {
    // `headers` is the file size before any record, so growth past it can only come from the
    // record.
    ASSERT_EQ(vq_trace_start(path.c_str(), 0), VQ_OK);
    const size_t headers = fileBytes().size();
    ASSERT_GT(headers, 0u) << "the section and interface blocks are written at once";
    const uint8_t frame[] = {0x5A, 0x01, 0x02};
    // The record is handed straight to the trace singleton, with no exchange around it. The
    // polling below then waits at most one second, checking every 5 ms, for the trace's own thread
    // to write it.
    Trace::instance().record(LinkTap::Clock::now(), TraceKind::Request, 0, VQRF32_USB, 1, frame);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (fileBytes().size() == headers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string bytes = fileBytes();
    EXPECT_GT(bytes.size(), headers) << "nothing written within a second";
    EXPECT_NE(bytes.find(std::string(std::begin(frame), std::end(frame))), std::string::npos);
}

// Records from several threads at once into a trace that rotates as they
// come: every one either in the files kept, whole, or counted as dropped.
TEST_F(Tracing, ManyThreadsIntoARotatingTraceLoseNoRecordUncounted) {
    // The limit is three files of 4096 bytes, which is 12288 bytes in all. Four threads each
    // record 500 frames of 40 bytes, at least 80000 bytes of frames, so some records must be
    // dropped.
    ASSERT_EQ(vq_trace_start(path.c_str(), 0), VQ_OK);
    ASSERT_EQ(vq_trace_limit(3, 4096), VQ_OK);
    constexpr int kThreads = 4;
    constexpr int kRecords = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            std::vector<uint8_t> frame(40, static_cast<uint8_t>(t));
            for (int i = 0; i < kRecords; ++i)
                Trace::instance().record(LinkTap::Clock::now(), TraceKind::Request, 0, VQRF32_USB, t, frame);
        });
    for (std::thread& t : threads)
        t.join();
    uint64_t dropped = 0;
    ASSERT_EQ(vq_trace_dropped(&dropped), VQ_OK);
    ASSERT_EQ(vq_trace_stop(), VQ_OK);

    uint64_t kept = 0;
    // The kept files are the path itself and its .1 and .2 rotations. Each must stay within 4096
    // bytes.
    for (const std::string& name : {path, path + ".1", path + ".2"}) {
        std::ifstream in(name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_LE(bytes.size(), 4096u) << name;
        // Block after block to the end: type, total length, ..., total length.
        size_t at = 0;
        // Each pcapng block starts with a four-byte type and a four-byte total length, so a block
        // shorter than 12 bytes or running past the end stops the walk. Blocks of type 6 are
        // counted as records. Ending short of the file size means a block was cut.
        while (at + 12 <= bytes.size()) {
            uint32_t type = 0, length = 0;
            std::memcpy(&type, bytes.data() + at, 4);
            std::memcpy(&length, bytes.data() + at + 4, 4);
            if (length < 12 || at + length > bytes.size()) break;
            kept += type == 6;
            at += length;
        }
        EXPECT_EQ(at, bytes.size()) << name << ": whole blocks only";
    }
    // No .3 file may exist, because rotation keeps only three. Every one of the 2000 records must
    // be either kept or counted as dropped.
    EXPECT_FALSE(std::filesystem::exists(path + ".3"));
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(kept + dropped, uint64_t{kThreads} * kRecords);
    for (const char* old : {".1", ".2"})
        std::filesystem::remove(path + old);
}

// The refused starts are a null path, an empty path, a folder that does not exist, and a device
// whose writes fail. The operation that follows them must still succeed, so a failed start leaves
// the emulator usable.
TEST_F(Tracing, AFileThatCannotBeWrittenFailsTheStartAndNoOperation) {
    EXPECT_EQ(vq_trace_start(nullptr, 0), VQ_ERR_ARG);
    EXPECT_EQ(vq_trace_start("", 0), VQ_ERR_ARG);
    EXPECT_EQ(vq_trace_start("/nonexistent-folder/t.pcapng", 0), VQ_ERR_ARG);
    EXPECT_EQ(vq_trace_start("/dev/full", 0), VQ_ERR_ARG); // its first block cannot be written
    readTrailer();
}

} // namespace
