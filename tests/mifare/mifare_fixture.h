// A main window with a reader open on the emulated reader and its card in
// the field, for the MIFARE dialogs.
#pragma once

#include "app_fixture.h"
#include "session/command_id.h"

#include "vqrf32.h"

#include <functional>

class MifareTest : public AppTest {
protected:
    void SetUp() override {
        openUsb();
        card = vqemu::cardsInField().front();
    }

    vqemu::CardId card = 0;
};
