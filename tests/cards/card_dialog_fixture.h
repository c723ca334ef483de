// A main window with a reader open on the emulated reader and one card of
// the family under test in the field: runs a command and plays the operator
// in the dialog it opens.
#pragma once

#include "app/command_id.h"
#include "app_fixture.h"

#include "vqrf32.h"

#include <functional>

class CardDialogTest : public AppTest {
protected:
    explicit CardDialogTest(vqemu::CardKind kind) : kind_(kind) {}

    void SetUp() override {
        openUsb();
        vqemu::clearField();
        card = vqemu::placeCard(kind_);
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

    static ui::Message application(const QString& text) {
        return {ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation, text, ui::Buttons::Ok};
    }

    static QString hex(const vqemu::Block& block) {
        QString digits;
        for (std::uint8_t b : block)
            digits += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        return digits;
    }

    vqemu::CardId card = 0;

private:
    vqemu::CardKind kind_;
};
