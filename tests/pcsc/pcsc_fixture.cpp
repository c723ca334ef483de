/*
 * Holds the sandbox result and one pcscd service in file-level state that every PcscTest shares.
 * main() stores the sandbox result before any test runs. startSuiteService then creates the
 * service only if the tools exist and that result is empty. serviceProblem turns either failure
 * into the text a test fails with. Each test inserts a VirtualCard and opens a handle; TearDown
 * closes the handle, drops the card and clears VQRF32_USB.
 */
#include "pcsc_fixture.h"

#include <cstdlib>

namespace pcsctest {

namespace {

std::string& sandboxErrorText() {
    // Non-empty by default, so every suite reports the sandbox as a problem until main() stores an
    // empty result.
    static std::string text = "the sandbox was not entered";
    return text;
}

std::unique_ptr<vqemu::PcscService> suiteService;

} // namespace

void setSandboxError(std::string error) {
    sandboxErrorText() = std::move(error);
}

const std::string& sandboxError() {
    return sandboxErrorText();
}

void startSuiteService() {
    if (vqemu::missingTools() || !sandboxError().empty()) return;
    suiteService = std::make_unique<vqemu::PcscService>();
}

void stopSuiteService() {
    suiteService.reset();
}

std::optional<std::string> serviceProblem() {
    if (!sandboxError().empty())
        return "the PC/SC tests run pcscd in namespaces of their own, and could not enter them: " +
               sandboxError();
    if (!suiteService || !suiteService->started())
        return "pcscd did not start" + (suiteService ? ":\n" + suiteService->log() : std::string());
    return std::nullopt;
}

void PcscTest::TearDown() {
    // Only a positive value is an open handle; 0 means nothing was opened or it was already
    // closed.
    if (handle > 0) vq_exit(handle);
    handle = 0;
    card.reset();
    unsetenv("VQRF32_USB");
}

VirtualCard& PcscTest::insert(const std::string& cards) {
    card = std::make_unique<VirtualCard>(cards);
    EXPECT_TRUE(card->inserted()) << "vqrf32-emu --vpcd did not get its card into the reader";
    return *card;
}

int32_t PcscTest::open() {
    handle = vq_init(VQRF32_USB, 115200);
    EXPECT_GT(handle, 0);
    return handle;
}

} // namespace pcsctest
