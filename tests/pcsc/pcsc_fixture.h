// End to end through PC/SC: a private pcscd with vsmartcard's virtual reader,
// and vqrf32-emu as the card in it. The test program runs in network and
// mount namespaces of its own (entered by main() before any thread starts):
// vpcd listens on every interface and only one pcscd may use /run/pcscd.
#pragma once

#include "emu_process.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pcsctest {

// The virtual reader's first slot: its PC/SC name, and where vpcd waits for its card.
inline const std::string kReader = "Virtual PCD 00 00";
inline const std::string kSecondReader = "Virtual PCD 00 01";
inline const std::string kFirstSlot = "127.0.0.1:35963";
inline const std::string kSecondSlot = "127.0.0.1:35964";

// Private network and mount namespaces, loopback up and a fresh /run/pcscd.
// Empty on success, else why not. Call before any thread starts.
std::string enterSandbox();
// What is missing to run these tests (pcscd, the vpcd driver), or nothing.
std::optional<std::string> missingTools();
// The result of enterSandbox(), kept by main() for the fixtures.
void setSandboxError(std::string error);
const std::string& sandboxError();

// pcscd in the foreground with the vpcd driver only; ended when destroyed.
class PcscService {
public:
    PcscService();
    ~PcscService();
    PcscService(const PcscService&) = delete;
    PcscService& operator=(const PcscService&) = delete;
    // True once pcscd runs and lists the virtual reader.
    bool started() const { return started_; }
    // What pcscd wrote, its last lines.
    std::string log() const;

private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string logPath_;
    bool started_ = false;
};

// Whether the named reader holds a card, waiting up to `timeout` for `present`.
bool waitForCard(const std::string& reader, bool present, std::chrono::milliseconds timeout);

// The card: vqrf32-emu connected to a vpcd slot; out of the reader when destroyed.
class VirtualCard {
public:
    explicit VirtualCard(const std::string& cards, const std::string& slot = kFirstSlot,
                         const std::string& reader = kReader);
    ~VirtualCard();
    bool inserted() const { return inserted_; }
    vqemu::EmuProcess& process() { return *process_; }
    // Takes the card out; true once the reader saw it go.
    bool remove();

private:
    std::unique_ptr<vqemu::EmuProcess> process_;
    std::string reader_;
    bool inserted_ = false;
};

// pcscd for a whole suite: started by its SetUpTestSuite, ended by its TearDownTestSuite.
void startSuiteService();
void stopSuiteService();
// Why the suite's tests cannot run (the sandbox, pcscd), or nothing.
std::optional<std::string> serviceProblem();

// Skips a test when the tools are not installed, fails it when pcscd could
// not be started, and otherwise points port USB at the virtual reader.
#define PCSC_TEST_PREPARE()                                                                                  \
    do {                                                                                                     \
        if (auto missing = ::pcsctest::missingTools()) GTEST_SKIP() << *missing;                             \
        auto problem = ::pcsctest::serviceProblem();                                                         \
        ASSERT_FALSE(problem) << *problem;                                                                   \
        setenv("VQRF32_USB", ("pcsc:" + ::pcsctest::kReader).c_str(), 1);                                    \
    } while (false)

// A suite with pcscd running for all its tests and VQRF32_USB pointing port
// USB at the virtual reader. Skips when the tools are not installed.
class PcscTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startSuiteService(); }
    static void TearDownTestSuite() { stopSuiteService(); }
    void SetUp() override { PCSC_TEST_PREPARE(); }
    void TearDown() override;

    // Puts a card of these kinds in the reader (VQRF32_EMU_CARDS syntax).
    VirtualCard& insert(const std::string& cards = "m1");
    // Opens port USB; the handle is closed after the test.
    int32_t open();

    std::unique_ptr<VirtualCard> card;
    int32_t handle = 0;
};

// How long a call took.
template <class F> std::chrono::milliseconds timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace pcsctest
