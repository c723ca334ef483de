// A trace's files: a bounded trace keeps its latest files, each one whole
// for tshark; taplab-dump bounds its trace as VQRF32_TRACE_MAX says; what a
// slow line exchanges is in the file as soon as the call returns.
#include "emu_process.h"
#include "tshark.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tracetest::tshark;
namespace fs = std::filesystem;

class TraceFiles : public tracetest::TsharkTest {
protected:
    void SetUp() override {
        TsharkTest::SetUp();
        fs::create_directories(dir);
    }
    void TearDown() override {
        vq_trace_stop();
        fs::remove_all(dir);
    }

    // The beeps' durations the file holds, in its order.
    static std::vector<int> beeps(const std::string& file) {
        std::vector<int> durations;
        for (const std::string& line :
             tshark(file, "-Y 'vqrf32.kind == 1 && vqrf32.op == \"Beep\"' -T fields -e vqrf32.duration"))
            durations.push_back(std::atoi(line.c_str()));
        return durations;
    }

    // Apart for each test: ctest runs them side by side.
    const std::string dir =
        ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    const std::string trace = dir + "t.pcapng";
};

TEST_F(TraceFiles, ABoundedTraceKeepsItsLatestFilesEachWholeAndWithinTheBound) {
    vqemu::reset();
    const int32_t h = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(h, 0);
    ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
    ASSERT_EQ(vq_trace_limit(3, 4096), VQ_OK);
    constexpr int kBeeps = 400; // some 25 kB of records: several rotations
    for (int i = 1; i <= kBeeps; ++i)
        ASSERT_EQ(vq_beep(h, static_cast<uint16_t>(i)), VQ_OK);
    uint64_t dropped = 0;
    ASSERT_EQ(vq_trace_dropped(&dropped), VQ_OK);
    vq_trace_stop();
    vq_exit(h);

    EXPECT_FALSE(fs::exists(trace + ".3")) << "three files kept";
    std::vector<int> kept;
    for (const std::string& file : {trace + ".2", trace + ".1", trace}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LE(fs::file_size(file), 4096u) << file;
        EXPECT_EQ(tshark(file, "-Y '_ws.malformed || _ws.lua.error'"), std::vector<std::string>{}) << file;
        const std::vector<int> own = beeps(file);
        EXPECT_FALSE(own.empty()) << file << " opens alone";
        kept.insert(kept.end(), own.begin(), own.end());
    }
    // The newest exchanges, oldest first, none missing between the files.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), kBeeps);
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], kept[i - 1] + 1) << "at " << i;
    EXPECT_EQ(dropped, static_cast<uint64_t>(kBeeps) - kept.size()) << "every exchange kept or counted";

    // A new trace there does not take the last one's older files for its own.
    ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
    EXPECT_FALSE(fs::exists(trace + ".1"));
    EXPECT_FALSE(fs::exists(trace + ".2"));
}

// taplab-dump reads a whole card with --trace, under VQRF32_TRACE_MAX: a
// bound it takes, or a malformed one it says it cannot use, keeping the
// whole trace.
TEST_F(TraceFiles, TaplabDumpBoundsItsTraceAsTheEnvironmentSays) {
    const struct {
        const char* max;
        size_t files;
        bool refused;
    } cases[] = {
        {"2x4K", 2, false},
        {"2x4Q", 1, true},
        {"0x4K", 1, true},
    };
    for (const auto& c : cases) {
        const std::string errors = dir + "errors.txt";
        const std::string command = std::string("VQRF32_TRACE_MAX='") + c.max +
                                    "' VQRF32_EMU_CARDS=m1 '" TAPLAB_DUMP "' read '" + dir +
                                    "card.json' --trace '" + trace + "' >/dev/null 2>'" + errors + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove(dir + "card.json");
        for (size_t age = 0; age <= c.files; ++age) {
            const std::string file = age == 0 ? trace : trace + "." + std::to_string(age);
            EXPECT_EQ(fs::exists(file), age < c.files) << c.max << ": " << file;
        }
        const std::string said = tracetest::fileBytes(errors);
        if (c.refused) {
            EXPECT_NE(said.find(std::string("VQRF32_TRACE_MAX=\"") + c.max + "\" is not FILESxSIZE"),
                      std::string::npos)
                << said;
            EXPECT_EQ(tshark(trace, "-Y 'vqrf32.kind == 1 && vqrf32.op == \"Read\"'").size(), 64u)
                << c.max << ": the whole trace, every block read";
        } else {
            EXPECT_EQ(said, "") << c.max;
            EXPECT_LE(fs::file_size(trace + ".1"), 4096u);
        }
    }
}

// On a line, where an exchange takes milliseconds, its records are written
// as it ends: a reader of the file sees them as soon as the call returns.
TEST_F(TraceFiles, ASlowExchangeIsInTheFileWhenTheCallReturns) {
    vqemu::EmuProcess emu({"--pty", "--cards", "m1"});
    ASSERT_TRUE(emu.started());
    setenv("VQRF32_COM1", emu.path().c_str(), 1);
    ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
    const int32_t h = vq_init(0, 115200);
    ASSERT_GT(h, 0);
    uint32_t serial = 0;
    ASSERT_EQ(vq_card(h, 0, &serial), VQ_OK);
    const auto kinds = tshark(trace, "-T fields -e vqrf32.kind -e vqrf32.op");
    vq_exit(h);
    unsetenv("VQRF32_COM1");
    EXPECT_EQ(kinds, (std::vector<std::string>{"1\tHello", "2\tHello", "1\tCard", "2\tCard"}));
}

} // namespace
