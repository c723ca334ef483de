// The one writer's guarantees: whole or not at all, permissions and links
// kept, what is not a regular file written in place.
#include "common/whole_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using common::writeWholeFile;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/whole_file.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Nothing but the files named: no temporary file left behind.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }

    fs::path dir;
};

TEST_F(WholeFile, ANewFileAndAReplacedOneKeepingItsPermissions) {
    const std::string file = path("keys.key");
    ASSERT_EQ(writeWholeFile(file, "first"), "");
    EXPECT_EQ(contents(file), "first");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(writeWholeFile(file, "second, longer"), "");
    EXPECT_EQ(contents(file), "second, longer");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "a file that may hold keys stays private";
    EXPECT_EQ(names(), std::set<std::string>{"keys.key"});
}

TEST_F(WholeFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    const std::string target = path("image.json"), link = path("latest.json");
    ASSERT_EQ(writeWholeFile(target, "old"), "");
    fs::create_symlink(target, link);
    ASSERT_EQ(writeWholeFile(link, "new"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(target), "new");
}

TEST_F(WholeFile, AFifoIsWrittenInPlaceAndOneNobodyReadsFailsAtOnce) {
    const std::string fifo = path("report.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(writeWholeFile(fifo, "x"), "no process reads the FIFO");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

    auto read = std::async(std::launch::async, [&] { return contents(fifo); });
    // The reader opens when it runs: until then there is nobody to write to.
    std::string why;
    for (int i = 0; i < 500; ++i) {
        why = writeWholeFile(fifo, "through the pipe");
        if (why.empty()) break;
        usleep(10000);
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(read.get(), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo)) << "never replaced by a file";
    EXPECT_EQ(writeWholeFile("/dev/null", "gone"), "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A write cut short (here by a file-size limit, as a full disk would) and
// a folder that is not there: the old file stays as it was, and nothing else
// is left behind.
TEST_F(WholeFile, AFailureLeavesTheOldFileAsItWas) {
    const std::string file = path("results.csv");
    ASSERT_EQ(writeWholeFile(file, "time\n1\n"), "");
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string why = writeWholeFile(file, "time\n1\n2\n3\n");
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, ignored);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(contents(file), "time\n1\n");
    EXPECT_EQ(writeWholeFile(path("missing/results.csv"), "time\n"), "No such file or directory");
    EXPECT_EQ(names(), std::set<std::string>{"results.csv"});
}

} // namespace
