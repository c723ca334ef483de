// Traces of real runs read back by tshark through our dissector: a whole
// card read by taplab-dump, faults on a serial line.
#include "emu_process.h"
#include "tshark.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using tracetest::tshark;

using tracetest::fileBytes;

class TraceDecode : public tracetest::TsharkTest {
protected:
    void TearDown() override {
        if (getenv("KEEP_TRACE")) return;
        std::filesystem::remove(trace);
        std::filesystem::remove(image);
    }

    // taplab-dump reads the whole card of the emulated reader, traced as
    // the environment says or, with keys kept, as its --trace says.
    void dumpCard(bool keepKeys) {
        const std::string tracing = keepKeys ? "VQRF32_TRACE_KEYS=1" : "VQRF32_TRACE='" + trace + "'";
        const std::string option = keepKeys ? " --trace '" + trace + "'" : "";
        const std::string command =
            tracing + " VQRF32_EMU_CARDS=m1 '" TAPLAB_DUMP "' read '" + image + "'" + option + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Apart for each test: ctest runs them side by side.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string trace = ::testing::TempDir() + name + ".pcapng";
    const std::string image = ::testing::TempDir() + name + ".json";
};

TEST_F(TraceDecode, AWholeCardReadDecodesFrameByFrameWithoutAKey) {
    dumpCard(false);
    const auto frames = tshark(trace, "-T fields -e frame.number");
    const auto records = tshark(trace, "-T fields -e vqrf32.kind");
    ASSERT_GT(frames.size(), 100u);
    EXPECT_EQ(records.size(), frames.size());
    EXPECT_EQ(std::count(records.begin(), records.end(), ""), 0) << "every frame a trace record";
    EXPECT_EQ(tshark(trace, "-Y '_ws.malformed || _ws.lua.error || _ws.expert.severity >= warning'"),
              std::vector<std::string>{})
        << "nothing malformed, no Lua error, no warning";

    // Each request answered by the same operation, with success.
    const auto asked = tshark(trace, "-Y 'vqrf32.kind == 1' -T fields -e vqrf32.op");
    const auto answered = tshark(trace, "-Y 'vqrf32.kind == 2' -T fields -e vqrf32.op -e vqrf32.status");
    ASSERT_EQ(asked.size(), answered.size());
    std::map<std::string, int> counts;
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(answered[i], asked[i] + "\t0") << "exchange " << i;
        ++counts[asked[i]];
    }
    EXPECT_EQ(counts["Hello"], 1);
    EXPECT_EQ(counts["Read"], 64) << "every block of the card";
    EXPECT_GE(counts["AuthKey"], 16);
    // Blocks as sent, and each answer tied to its request.
    EXPECT_EQ(tshark(trace, "-Y 'vqrf32.op == \"Read\" && vqrf32.kind == 1 && vqrf32.block == 63'").size(),
              1u);
    EXPECT_EQ(tshark(trace, "-Y 'vqrf32.kind == 2 && !vqrf32.request_in'").size(), 0u);

    const auto& key = vqemu::kDefaultKey;
    EXPECT_EQ(fileBytes(trace).find(std::string(key.begin(), key.end())), std::string::npos);
    EXPECT_FALSE(tshark(trace, "-Y vqrf32.crc.masked").empty())
        << "masked frames say why their CRC is not checked";
}

TEST_F(TraceDecode, KeysStayWhenAskedForAndTheirCrcsCheck) {
    dumpCard(true);
    const auto& key = vqemu::kDefaultKey;
    EXPECT_NE(fileBytes(trace).find(std::string(key.begin(), key.end())), std::string::npos);
    EXPECT_TRUE(tshark(trace, "-Y 'vqrf32.crc.masked || vqrf32.crc.bad'").empty());
    EXPECT_EQ(tshark(trace, "-Y 'vqrf32.op == \"AuthKey\" && vqrf32.key == 5e:2d:9c:41:7a:0b'").empty(),
              false);
}

// Each fault of the line as the trace shows it, on a pseudo-terminal.
TEST_F(TraceDecode, FaultsOnASerialLineShowAsSuch) {
    vqemu::EmuProcess emu({"--pty", "--cards", "m1"});
    ASSERT_TRUE(emu.started());
    setenv("VQRF32_COM1", emu.path().c_str(), 1);
    ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
    const int32_t h = vq_init(0, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    const struct {
        const char* fault;
        int16_t status;
        const char* shown; // a display filter the answer or its time-out matches
    } cases[] = {
        {"noise", VQ_OK, "vqrf32.noise.expert && vqrf32.op == \"Card\""},
        {"corrupt", VQ_ERR_LINK, "vqrf32.noframe"},
        {"truncate", VQ_ERR_LINK, "vqrf32.noframe"},
        {"drop", VQ_ERR_LINK, "vqrf32.timeout"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(emu.command(c.fault));
        EXPECT_EQ(vq_card(h, 1, &serial), c.status) << c.fault;
    }
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);
    vq_exit(h);
    vq_trace_stop();
    unsetenv("VQRF32_COM1");

    for (const auto& c : cases)
        EXPECT_FALSE(tshark(trace, std::string("-Y '") + c.shown + "'").empty()) << c.fault;
    // Three answers lost or garbled: three time-outs, each tied to its request.
    EXPECT_EQ(tshark(trace, "-Y 'vqrf32.kind == 3 && vqrf32.request_in'").size(), 3u);
    EXPECT_EQ(tshark(trace, "-Y '_ws.malformed || _ws.lua.error'").size(), 0u);
}

// A trailer whose key B the card shows when read (access bits FF 07 80):
// read through every kind of line while its answer arrives corrupted, cut
// short or late, the key never reaches the trace.
TEST_F(TraceDecode, KeyBReadBackNeverReachesTheTraceWhateverTheLineDoes) {
    const uint8_t keyB[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string prefix; // before what vqrf32-emu prints
        const char* late;   // after the read's time-out, before the next read's
    } lines[] = {
        {"pseudo-terminal", {"--pty"}, "", "late 700"},
        {"raw TCP", {"--tcp", "127.0.0.1:0"}, "tcp:", "late 1100"},
        {"RFC 2217", {"--rfc2217", "127.0.0.1:0"}, "rfc2217:", "late 1100"},
    };
    for (const auto& line : lines) {
        auto options = line.options;
        options.insert(options.end(), {"--cards", "m1"});
        vqemu::EmuProcess emu(options);
        ASSERT_TRUE(emu.started()) << line.name;
        setenv("VQRF32_COM1", (line.prefix + emu.path()).c_str(), 1);
        const int32_t h = vq_init(0, 115200);
        ASSERT_GT(h, 0) << line.name;
        uint32_t serial = 0;
        ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
        ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
        ASSERT_EQ(vq_write_hex(h, 7, "5E2D9C417A0BFF078069B0B1B2B3B4B5"), VQ_OK) << line.name;

        ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
        char text[VQ_BLOCK_HEX_SIZE];
        ASSERT_EQ(vq_read_hex(h, 7, text), VQ_OK);
        EXPECT_STREQ(text, "000000000000FF078069B0B1B2B3B4B5") << "the card shows key B";
        for (const char* fault : {"corrupt", "truncate", "noise", line.late}) {
            ASSERT_TRUE(emu.command(fault)) << fault;
            vq_read_hex(h, 7, text);
            // The late answer comes during this one.
            EXPECT_EQ(vq_read_hex(h, 6, text), VQ_OK) << line.name << ", " << fault;
            EXPECT_STREQ(text, "00000000000000000000000000000000")
                << "block 6's own data, never the trailer's";
        }
        vq_trace_stop();
        vq_exit(h);
        unsetenv("VQRF32_COM1");

        const std::string bytes = fileBytes(trace);
        EXPECT_EQ(bytes.find(std::string(std::begin(keyB), std::end(keyB))), std::string::npos) << line.name;
        EXPECT_FALSE(tshark(trace, "-Y vqrf32.late").empty()) << line.name << ": the late answer shows";
        EXPECT_EQ(tshark(trace, "-Y '_ws.malformed || _ws.lua.error'").size(), 0u) << line.name;
    }
}

} // namespace
