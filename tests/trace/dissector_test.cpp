// The dissector on small traces written here, byte by byte: sequenced frames
// and late answers, a long record of line noise, APDUs too short to decode.
#include "tshark.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tracetest::tshark;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

enum Kind : uint8_t { kRequest = 1, kAnswer = 2, kTimeOut = 3, kApduCommand = 4, kApduAnswer = 5 };
constexpr uint8_t kCard = 0x26, kRead = 0x33, kCpuApdu = 0x43;

void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// CRC-16/CCITT-FALSE bit by bit, the plainest way, over everything after the start byte.
uint16_t crc16(const Bytes& frame) {
    uint32_t crc = 0xFFFF;
    for (size_t i = 1; i < frame.size(); ++i) {
        crc ^= static_cast<uint32_t>(frame[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

// Start byte, the header up to the length, the length, payload, crc.
Bytes frame(Bytes head, const Bytes& payload) {
    put16(head, static_cast<uint32_t>(payload.size()));
    append(head, payload);
    put16(head, crc16(head));
    return head;
}
Bytes request(uint8_t op, uint8_t seq, const Bytes& payload) {
    return frame({0xA6, 0xFF, op, seq}, payload);
}
Bytes answer(uint8_t op, uint8_t seq, const Bytes& payload) {
    return frame({0x59, 0xFF, op, seq, 0, 0}, payload); // status 0
}
Bytes plainRequest(uint8_t op, const Bytes& payload) {
    return frame({0xA5, 0xFF, op}, payload);
}

struct Record {
    Kind kind;
    Bytes bytes;
    int16_t port = 1;
};

// pcapng as the library writes it: one section, one interface of link type
// USER0, a packet per record with the trace header in front.
void writeTrace(const std::string& path, const std::vector<Record>& records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto block = [&](uint32_t type, Bytes body) {
        body.resize((body.size() + 3) / 4 * 4);
        const auto length = static_cast<uint32_t>(body.size() + 12);
        Bytes b;
        put32(b, type);
        put32(b, length);
        append(b, body);
        put32(b, length);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    Bytes section;
    put32(section, 0x1A2B3C4D);
    put32(section, 1); // version 1.0
    put32(section, 0xFFFFFFFF);
    put32(section, 0xFFFFFFFF); // length unknown
    block(0x0A0D0D0A, section);
    Bytes interface;
    put32(interface, 147); // USER0, reserved
    put32(interface, 0);   // no snap length
    block(1, interface);
    uint32_t micros = 1'000'000;
    for (const Record& r : records) {
        Bytes packet{1, r.kind, 0, 0};
        put16(packet, static_cast<uint16_t>(r.port));
        put16(packet, 0);
        put32(packet, 3); // handle
        append(packet, r.bytes);
        Bytes epb;
        put32(epb, 0); // interface
        put32(epb, 0);
        put32(epb, micros += 1000);
        put32(epb, static_cast<uint32_t>(packet.size()));
        put32(epb, static_cast<uint32_t>(packet.size()));
        append(epb, packet);
        block(6, epb);
    }
}

class Dissector : public tracetest::TsharkTest {
protected:
    void TearDown() override {
        if (!getenv("KEEP_TRACE")) std::filesystem::remove(trace);
    }
    const std::string trace = ::testing::TempDir() + "dissector_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pcapng";
};

const Bytes kSerial = {0x8A, 0x51, 0x3C, 0xD4};
const Bytes kBlock = fromHex("000102030405060708090A0B0C0D0E0F");

// Each answer goes with the request of its sequence number; one that comes
// late, before the right one or alone, ends no exchange and is flagged.
TEST_F(Dissector, SequencedAnswersPairByTheirNumberAndLateOnesAreFlagged) {
    writeTrace(trace, {
                          {kRequest, request(kRead, 7, {4})},
                          {kAnswer, answer(kRead, 7, kBlock)},
                          {kRequest, request(kCard, 8, {0})},
                          {kTimeOut, {}},
                          {kRequest, request(kRead, 9, {5})},
                          // A generation 1 reader on another port, the worked example of the frames.
                          {kRequest, fromHex("A5FF01000053F8"), 2},
                          {kAnswer,
                           [] {
                               Bytes b = answer(kCard, 8, kSerial);
                               append(b, {0x13, 0x37});
                               append(b, answer(kRead, 9, kBlock));
                               return b;
                           }()},
                          {kAnswer, fromHex("5AFF0100000100010E36"), 2},
                          {kRequest, request(kRead, 10, {6})},
                          {kAnswer, answer(kCard, 200, kSerial)}, // a request the trace does not hold
                          {kTimeOut, {}},
                      });
    // Number, seq, operations, request in, answer in, earlier request in,
    // late answer in, late, Info.
    const Lines expected = {
        "1\t7\tRead\t\t2\t\t\t\tRead block=4",
        "2\t7\tRead\t1\t\t\t\t\tRead -> success data=000102030405060708090A0B0C0D0E0F",
        "3\t8\tCard\t\t4\t\t7\t\tCard mode=0",
        "4\t\t\t3\t\t\t\t\tTime-out: no answer",
        "5\t9\tRead\t\t7\t\t\t\tRead block=5",
        "6\t\tHello\t\t8\t\t\t\tHello",
        "7\t8,9\tCard,Read\t5\t\t3\t\t1\tRead -> success data=000102030405060708090A0B0C0D0E0F",
        "8\t\tHello\t6\t\t\t\t\tHello -> success generation=1",
        "9\t10\tRead\t\t11\t\t\t\tRead block=6",
        "10\t200\tCard\t9\t\t\t\t1\tCard -> success serial=0xD43C518A (late answer)",
        "11\t\t\t9\t\t\t\t\tTime-out: no answer",
    };
    EXPECT_EQ(tshark(trace, "-2 -T fields -e frame.number -e vqrf32.seq -e vqrf32.op -e vqrf32.request_in "
                            "-e vqrf32.response_in -e vqrf32.earlier_request_in -e vqrf32.late_response_in "
                            "-e vqrf32.late -e _ws.col.Info"),
              expected);
    EXPECT_EQ(tshark(trace, "-Y 'vqrf32.crc.good == 0 || _ws.lua.error || _ws.malformed'"), Lines{});
    EXPECT_EQ(tshark(trace, "-Y vqrf32.noise -T fields -e frame.number -e vqrf32.noise"), Lines{"7\t1337"});
}

// Noise rich in start bytes that announce frames that fit: every one is a
// candidate whose crc is checked. The search stays linear (it took minutes
// before), and a frame after all of it is still found.
TEST_F(Dissector, AWholeRecordOfNoiseDecodesAtOnce) {
    Bytes noise;
    uint32_t state = 12345;
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 24; };
    while (noise.size() < 120 * 1024) {
        if (next() < 80) {
            append(noise, {static_cast<uint8_t>(next() < 128 ? 0x59 : 0x5A), 0xFF, kRead,
                           static_cast<uint8_t>(next()), 0, 0});
            put16(noise, (next() << 2) & 0x3FF); // 0 to 1020
        } else {
            noise.push_back(static_cast<uint8_t>(next()));
        }
    }
    Bytes noiseThenAnswer = noise;
    append(noiseThenAnswer, answer(kRead, 2, kBlock));
    writeTrace(trace, {
                          {kRequest, request(kRead, 1, {4})},
                          {kAnswer, noise},
                          {kRequest, request(kRead, 2, {4})},
                          {kAnswer, noiseThenAnswer},
                      });

    const auto start = std::chrono::steady_clock::now();
    const Lines shown = tshark(trace, "-T fields -e frame.number -e vqrf32.request_in -e vqrf32.seq "
                                      "-e vqrf32.noframe -e _ws.lua.error -e _ws.col.Info");
    // Generous: well under a second now; minutes while each start byte cost a crc.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(shown, (Lines{
                         "1\t\t1\t\t\tRead block=4",
                         "2\t1\t\t1\t\tAnswer: no whole frame in " + std::to_string(noise.size()) + " bytes",
                         "3\t\t2\t\t\tRead block=4",
                         "4\t3\t2\t\t\tRead -> success data=000102030405060708090A0B0C0D0E0F",
                     }));
}

// An APDU too short to be one (a command without CLA INS P1 P2, an answer
// without SW1 SW2) is shown as its bytes with a note, not handed to the ISO
// 7816 dissector, which would throw or call it data; one whose lengths do not
// add up is handed on, and its failure caught. Either way the columns are ours
// again afterwards. Each in a frame's payload and as a record of its own.
TEST_F(Dissector, ApdusTooShortToDecodeShowAsBytes) {
    const struct {
        bool command;
        const char* apdu;
        bool decoded; // by the ISO 7816 dissector
        bool note;    // vqrf32.apdu.short
    } cases[] =
        {
            {true, "00", false, true},          {true, "00A4", false, true},
            {true, "00A404", false, true},      {true, "00A40400", true, false},
            {true, "00A4040005AA", true, true}, // five bytes announced, one there
            {false, "90", false, true},         {false, "9000", true, false},
        };
    std::vector<Record> records;
    Lines expected;
    for (const auto& c : cases) {
        const Bytes apdu = fromHex(c.apdu);
        const std::string shown = std::string(c.decoded ? "vqrf32:iso7816" : "vqrf32") + "\tVQRF32\t" +
                                  (c.note ? "1" : "") + "\t\t";
        if (c.command) {
            records.push_back({kRequest, plainRequest(kCpuApdu, apdu)});
            records.push_back({kApduCommand, apdu});
            expected.push_back(shown + "CpuApdu apdu=" + c.apdu);
            expected.push_back(shown + "APDU command " + c.apdu);
        } else {
            records.push_back({kAnswer, frame({0x5A, 0xFF, kCpuApdu, 0, 0}, apdu)});
            records.push_back({kApduAnswer, apdu});
            expected.push_back(shown + "CpuApdu -> success response=" + c.apdu);
            expected.push_back(shown + "APDU answer " + c.apdu);
        }
    }
    writeTrace(trace, records);

    EXPECT_EQ(tshark(trace, "-T fields -e frame.protocols -e _ws.col.Protocol -e vqrf32.apdu.short "
                            "-e _ws.lua.error -e _ws.col.Info"),
              expected);
    // Only the ISO 7816 dissector may call an APDU it was given malformed.
    EXPECT_EQ(tshark(trace, "-Y '_ws.malformed && !iso7816'"), Lines{});
}

} // namespace
