// The PC/SC tests enter their namespaces before GoogleTest (or anything
// else) starts a thread: a mount namespace cannot be left by one thread alone.
#include "pcsc_fixture.h"

int main(int argc, char** argv) {
    pcsctest::setSandboxError(vqemu::missingTools() ? std::string() : vqemu::enterSandbox());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
