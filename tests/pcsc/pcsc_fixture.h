// End to end through PC/SC (pcsc_sandbox.h): a suite runs pcscd for all its
// tests and points port USB at the virtual reader; each test puts its card in.
#pragma once

#include "pcsc_sandbox.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pcsctest {

using vqemu::kFirstSlot;
using vqemu::kReader;
using vqemu::kSecondReader;
using vqemu::kSecondSlot;
using vqemu::VirtualCard;

// The result of vqemu::enterSandbox(), kept by main() for the fixtures.
void setSandboxError(std::string error);
const std::string& sandboxError();

// pcscd for a whole suite: started by its SetUpTestSuite, ended by its TearDownTestSuite.
void startSuiteService();
void stopSuiteService();
// Why the suite's tests cannot run (the sandbox, pcscd), or nothing.
std::optional<std::string> serviceProblem();

// Skips a test when the tools are not installed, fails it when pcscd could
// not be started, and otherwise points port USB at the virtual reader.
#define PCSC_TEST_PREPARE()                                                                                  \
    do {                                                                                                     \
        if (auto missing = ::vqemu::missingTools()) GTEST_SKIP() << *missing;                                \
        auto problem = ::pcsctest::serviceProblem();                                                         \
        ASSERT_FALSE(problem) << *problem;                                                                   \
        setenv("VQRF32_USB", ("pcsc:" + ::vqemu::kReader).c_str(), 1);                                       \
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
