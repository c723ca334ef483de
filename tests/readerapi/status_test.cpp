#include "readerapi/key_mode.h"
#include "readerapi/status.h"

#include "vqrf32.h"

#include <gtest/gtest.h>

namespace {

using readerapi::KeyKind;

TEST(StatusText, SaysWhatTheStatusMeansAndKeepsTheNumber) {
    const struct {
        readerapi::Status status;
        const char* text;
    } cases[] = {
        {VQ_NO_CARD, "no card in the field (status 1)"},
        {VQ_ERR_AUTH, "the card refused the key (status 2)"},
        {VQ_ERR_LINK, "the reader did not answer (link failure) (status 8)"},
        {VQ_ERR_OVERFLOW, "the value would leave the 32-bit range (status 10)"},
        {11, "status 11"}, // none the library defines
        {-3, "status -3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerapi::statusText(c.status), c.text) << c.status;
}

TEST(StatusText, OpenFailuresByTheirMeaning) {
    EXPECT_EQ(readerapi::openFailureText(VQ_INIT_NO_PORT), "the port cannot be opened (-2)");
    EXPECT_EQ(readerapi::openFailureText(VQ_INIT_INCOMPATIBLE),
              "the reader speaks another protocol generation (-115)");
    EXPECT_EQ(readerapi::openFailureText(-7), "open failed (-7)");
    // The library's cause, when it told one, in place of the bare meaning.
    EXPECT_EQ(readerapi::openFailureText(VQ_INIT_NO_PORT, "tcp:h:1: connection refused"),
              "tcp:h:1: connection refused (-2)");
}

TEST(KeyMode, KeySetPlusFourForKeyB) {
    EXPECT_EQ(readerapi::keyMode(0, KeyKind::A), 0);
    EXPECT_EQ(readerapi::keyMode(2, KeyKind::A), 2);
    EXPECT_EQ(readerapi::keyMode(0, KeyKind::B), 4);
    EXPECT_EQ(readerapi::keyMode(2, KeyKind::B), 6);
}

} // namespace
