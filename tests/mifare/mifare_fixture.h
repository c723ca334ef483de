// A main window with a reader open on the emulated reader, for the MIFARE
// dialogs: runs a command and plays the operator in the dialog it opens.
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

    template <class D> void run(int command, std::function<void(D&)> handler) {
        prompter.queueModal<D>(std::move(handler));
        vqemu::clearCallLog();
        ASSERT_TRUE(frame->runCommand(command));
        EXPECT_EQ(prompter.unused(), 0u);
    }

    // Calls to the reader, without the conversions that need none.
    static std::vector<std::string> readerOperations() {
        std::vector<std::string> names;
        for (const auto& name : operations())
            if (name != "a_hex" && name != "hex_a") names.push_back(name);
        return names;
    }

    static ui::Message information(const QString& text) {
        return {ui::BoxKind::Window, "Information", ui::Icon::Information, text, ui::Buttons::Ok};
    }
    static ui::Message application(const QString& text) {
        return {ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation, text, ui::Buttons::Ok};
    }

    vqemu::CardId card = 0;
};
