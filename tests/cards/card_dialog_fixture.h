// The cards fixture with one card of the given family placed before each
// test, and what the FM11RF32 and Ultralight tests read back.
#pragma once

#include "cards_fixture.h"

#include <QString>

#include <string>
#include <vector>

class CardDialogTest : public CardsTest {
protected:
    explicit CardDialogTest(vqemu::CardKind kind) : kind_(kind) {}

    void SetUp() override {
        openUsb();
        placeOnly(kind_);
    }

    static QString hex(const vqemu::Block& block) {
        QString digits;
        for (std::uint8_t b : block)
            digits += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        return digits;
    }

private:
    vqemu::CardKind kind_;
};
