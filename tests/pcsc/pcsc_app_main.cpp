// The program's dialogs over PC/SC: namespaces first (before any thread),
// then the QApplication the widgets need, with no display.
#include "pcsc_fixture.h"

#include <QApplication>

int main(int argc, char** argv) {
    pcsctest::setSandboxError(vqemu::missingTools() ? std::string() : vqemu::enterSandbox());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
