#include "session/key_kind.h"

#include <gtest/gtest.h>

namespace {

using session::KeyKind;

// The session counts key A as 1, a radio pair counts it as 0: each goes
// through KeyKind, so neither can be taken for the other.
TEST(KeyKind, SessionTypeAndRadioIndexMeanTheSameKey) {
    const struct {
        std::uint8_t keyType;
        int radio;
        KeyKind kind;
    } cases[] = {{1, 0, KeyKind::A}, {0, 1, KeyKind::B}};
    for (const auto& c : cases) {
        EXPECT_EQ(session::keyKindOfType(c.keyType), c.kind);
        EXPECT_EQ(session::keyTypeOf(c.kind), c.keyType);
        EXPECT_EQ(session::keyKindOfRadio(c.radio), c.kind);
        EXPECT_EQ(session::radioOf(c.kind), c.radio);
    }
}

} // namespace
