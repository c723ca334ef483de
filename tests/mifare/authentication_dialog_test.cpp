#include "keys/load_key_dialog.h"
#include "mifare/authentication_dialog.h"
#include "mifare_fixture.h"
#include "ui/accessibility.h"

namespace {

namespace c = session::command;
using mifare::AuthenticationDialog;

using Authentication = MifareTest;

TEST_F(Authentication, OpensWithTheSessionValues) {
    runDialog<AuthenticationDialog>(c::Authentication, [](AuthenticationDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Authentication");
        EXPECT_TRUE(d.keyARadio.isChecked());
        EXPECT_EQ(d.keySetCombo.currentText(), "Key Mode1");
        EXPECT_TRUE(d.keySetCombo.isEnabled());
        EXPECT_EQ(d.sectorEdit.text(), "0");
        EXPECT_EQ(d.rangeNote.text(), "SectorNO range 0-15");
        EXPECT_TRUE(d.authButton.isDefault());
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.exitButton.click();
    });
    EXPECT_TRUE(vqemu::callLog().empty());
}

TEST_F(Authentication, KeyModeAndSectorReachTheReader) {
    struct Case {
        int setType;
        bool keyB;
        int keySet;
        const char* sector;
        const char* note;
        bool keySetEnabled;
        std::vector<std::string> call; // operation, key mode, sector or block
    };
    const Case cases[] = {
        {c::SetMifareOne, true, 1, "5", "SectorNO range 0-15", true, {"vq_authentication", "5", "5"}},
        {c::SetMifareS70, false, 2, "39", "SectorNo range 0-39", false, {"vq_authentication", "0", "39"}},
        {c::SetMifareS70, true, 2, "35", "SectorNo range 0-39", false, {"vq_authentication", "4", "35"}},
        {c::SetFm11rf32,
         true,
         2,
         "63",
         "SectorNo range 0-63",
         false,
         {"vq_authentication_passaddr_hex", "4", "255"}},
        // Types without a sector layout pass any number, as one byte.
        {c::SetShc1102, false, 0, "-1", "SectorNo range 0-0", true, {"vq_authentication", "0", "255"}},
        {c::SetUltralight, false, 0, "7x", "SectorNo range 0-0", true, {"vq_authentication", "0", "7"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sector);
        frame->runCommand(k.setType);
        runDialog<AuthenticationDialog>(c::Authentication, [&k](AuthenticationDialog& d) {
            EXPECT_EQ(d.rangeNote.text(), k.note);
            EXPECT_EQ(d.keySetCombo.isEnabled(), k.keySetEnabled);
            (k.keyB ? d.keyBRadio : d.keyARadio).setChecked(true);
            if (d.keySetCombo.isEnabled()) d.keySetCombo.setCurrentIndex(k.keySet);
            d.sectorEdit.setText(k.sector);
            d.authButton.click();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        });
        EXPECT_EQ(readerOperations(), (std::vector<std::string>{"vq_card", k.call[0]}));
        const auto made = calls(k.call[0]);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].args[1], k.call[1]);
        EXPECT_EQ(made[0].args[2], k.call[2]);
    }
}

TEST_F(Authentication, Fm11rf32SendsTheSessionsKeyOfTheSector) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::Fm11rf32);
    frame->runCommand(c::SetFm11rf32);
    const auto authenticate = [this](const char* sector) {
        runDialog<AuthenticationDialog>(c::Authentication, [sector](AuthenticationDialog& d) {
            d.sectorEdit.setText(sector);
            d.authButton.click();
        });
        return prompter.messageTexts().last();
    };
    EXPECT_EQ(authenticate("63"), "Authentication OK!");
    // A quick-select key that the card does not have, for all 64 sectors.
    prompter.queueModal<keys::LoadKeyDialog>([](keys::LoadKeyDialog& d) {
        d.quickButtons[0]->click();
        d.downloadButton.click();
    });
    frame->runCommand(c::LoadDeviceKey);
    EXPECT_EQ(authenticate("63"), "Authentication Error!");
    EXPECT_EQ(session().sectorNo, 63) << "a refused key ends with OK too";
}

TEST_F(Authentication, RefusedSectorsAndMissingCards) {
    struct Case {
        int setType;
        const char* sector;
    };
    for (const Case& k : {Case{c::SetMifareOne, "-1"}, Case{c::SetMifareOne, "16"},
                          Case{c::SetMifareS70, "40"}, Case{c::SetFm11rf32, "64"}}) {
        frame->runCommand(k.setType);
        runDialog<AuthenticationDialog>(c::Authentication, [&k](AuthenticationDialog& d) {
            d.sectorEdit.setText(k.sector);
            d.authButton.click();
            EXPECT_NE(d.result(), QDialog::Accepted) << "the dialog stays open";
            d.exitButton.click();
        });
        EXPECT_EQ(prompter.messages().back(), information("SectorNo overflow")) << k.sector;
        EXPECT_TRUE(vqemu::callLog().empty());
    }
    frame->runCommand(c::SetMifareOne);
    vqemu::clearField();
    runDialog<AuthenticationDialog>(c::Authentication, [](AuthenticationDialog& d) {
        d.sectorEdit.setText("3");
        d.authButton.click();
        EXPECT_EQ(d.serial(), 0u);
        d.exitButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), information("Find card Error!"));
    EXPECT_EQ(session().sectorNo, 0);
    EXPECT_EQ(pane(3), "Card SN:                      ");
}

TEST_F(Authentication, OkLeavesTheSectorAndTheSerialNumber) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareOne, 0x00A1B2C3);
    runDialog<AuthenticationDialog>(c::Authentication, [](AuthenticationDialog& d) {
        d.sectorEdit.setText("3");
        d.authButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), information("Authentication OK!"));
    EXPECT_EQ(session().sectorNo, 3);
    EXPECT_EQ(pane(3), "CARD SN:A1B2C3");
    runDialog<AuthenticationDialog>(c::Authentication, [](AuthenticationDialog& d) {
        EXPECT_EQ(d.sectorEdit.text(), "3");
        d.exitButton.click();
    });
}

} // namespace
