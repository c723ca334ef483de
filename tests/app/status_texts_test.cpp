/*
 * Tests the pure functions that build the status bar texts, with no window involved. The port pane
 * combines the port index and baud index into "COMn,rate", or just "USB " for index 0. The version
 * pane puts a dot between the first two characters of the reader's answer.
 */
#include "app/status_texts.h"
#include "gtest_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusTexts, PortPane) {
    struct Case {
        int portIndex;
        int baudIndex;
        const char* text;
    };
    // Baud index 0 is 1200, 3 is 9600, 8 is 57600 and 9 is 115200. Port index 0 ignores the baud
    // index, whatever its value.
    const Case cases[] = {
        {0, 9, "USB "}, // no baud rate for USB
        {0, 0, "USB "},      {12, 3, "COM12,9600"}, {4, 9, "COM4,115200"},
        {3, 3, "COM3,9600"}, {1, 0, "COM1,1200"},   {20, 8, "COM20,57600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::portPaneText(c.portIndex, c.baudIndex), c.text);
}

TEST(StatusTexts, VersionPaneTakesTheFirstTwoCharacters) {
    EXPECT_EQ(app::versionPaneText("10 TAPLAB emulated reader"), "Reader Version1.0");
    EXPECT_EQ(app::versionPaneText("23"), "Reader Version2.3");
    // A short answer must not read past its end.
    EXPECT_EQ(app::versionPaneText("7"), "Reader Version7.");
    // With no characters, only the inserted dot is left after the prefix.
    EXPECT_EQ(app::versionPaneText(""), "Reader Version.");
}

} // namespace
