// Enter in a field of the forms of reader actions starts no action, while it
// closes the forms that have no exit button. Each dialog is shown, as on
// screen, where Qt makes a dialog's first button its default.
#include "app_fixture.h"
#include "cards/cpu_card_dialog.h"
#include "cards/fm11rf005_dialog.h"
#include "cards/fm11rf32_dialog.h"
#include "cards/mifare_des_dialog.h"
#include "cards/shc1102_dialog.h"
#include "cards/ultralight_dialog.h"
#include "session/command_id.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

namespace c = session::command;

class EnterKey : public AppTest {
protected:
    // Each test opens the USB link first, so the dialogs run against an open reader.
    void SetUp() override { openUsb(); }

    struct Outcome {
        int finished = -1; // what the dialog finished with; -1: still open
        // Counts clicked signals from every push button of the dialog, so a button pressed by
        // Enter shows up here even when it starts nothing.
        int buttonsPressed = 0;
    };

    // Enter in every field of the dialog.
    template <class D> Outcome enterInEveryField(int command) {
        Outcome outcome;
        runDialog<D>(command, [&outcome](D& d) {
            // Connected before any key, so a dialog closed by Enter leaves its result code here.
            QObject::connect(&d, &QDialog::finished, [&outcome](int r) { outcome.finished = r; });
            // The template keyword is needed because D is a dependent type.
            for (QPushButton* button : d.template findChildren<QPushButton*>())
                QObject::connect(button, &QPushButton::clicked, [&outcome] { ++outcome.buttonsPressed; });
            // Shown before any key, so Enter is handled as it would be on screen.
            d.show();
            // Cleared after showing, so operations() later holds only the calls that Enter caused.
            vqemu::clearCallLog();
            for (QLineEdit* field : d.template findChildren<QLineEdit*>()) {
                if (outcome.finished != -1) break;
                // Only fields an operator could edit are tried.
                if (!field->isEnabled() || field->isReadOnly()) continue;
                field->setFocus();
                QTest::keyClick(field, Qt::Key_Return);
            }
            if (outcome.finished != -1) return;
            // reject() emits finished with Rejected, which would overwrite the -1 that marks a
            // still-open dialog, so the outcome is saved before and restored after.
            const Outcome open = outcome;
            d.reject();
            outcome = open;
        });
        return outcome;
    }
};

TEST_F(EnterKey, PressesNoButtonInTheFormsOfReaderActions) {
    const Outcome fm11rf32 = enterInEveryField<cards::Fm11rf32Dialog>(c::Fm11rf32Card);
    EXPECT_EQ(fm11rf32.finished, -1) << "FM11RF32: still open";
    EXPECT_EQ(fm11rf32.buttonsPressed, 0) << "FM11RF32";
    EXPECT_TRUE(operations().empty()) << "FM11RF32";
    const Outcome fm11rf005 = enterInEveryField<cards::Fm11rf005Dialog>(c::Fm11rf005Card);
    EXPECT_EQ(fm11rf005.finished, -1) << "FM11RF005: still open";
    EXPECT_EQ(fm11rf005.buttonsPressed, 0) << "FM11RF005";
    EXPECT_TRUE(operations().empty()) << "FM11RF005";
}

TEST_F(EnterKey, InTheCpuCardDialogSendsTheCommandOfItsField) {
    runDialog<cards::CpuCardDialog>(c::CpuCard, [](cards::CpuCardDialog& d) {
        d.show();
        // The seat is chosen and the contact card reset before the log is cleared, so these calls
        // don't count and the APDU below goes to a reset card.
        d.seatRadio.click();
        d.contactResetButton.click();
        vqemu::clearCallLog();
        for (QLineEdit* field : {&d.protocolEdit, &d.timeEdit})
            QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(operations().empty());
        d.contactCommandEdit.setText("0084000008");
        QTest::keyClick(&d.contactCommandEdit, Qt::Key_Return);
        // Exactly one call: Enter sends the field's command, and no default button adds a second
        // action.
        EXPECT_EQ(operations(), std::vector<std::string>{"vq_cpuapdu_hex"});
        EXPECT_EQ(d.contactStatusMeaning.text(), "9000: success");
        vqemu::clearCallLog();
        d.contactlessCommandEdit.setText("0084000008");
        QTest::keyClick(&d.contactlessCommandEdit, Qt::Key_Return);
        EXPECT_EQ(operations(), std::vector<std::string>{"vq_pro_commandlink_hex"});
        // Enter in the contactless field sends its command and leaves the dialog open.
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
}

// Enter in any field of these forms accepts them, and none of it reaches the reader.
TEST_F(EnterKey, ClosesTheFormsWithoutAnExitButton) {
    EXPECT_EQ(enterInEveryField<cards::MifareDesDialog>(c::DesCard).finished, QDialog::Accepted);
    EXPECT_EQ(enterInEveryField<cards::Shc1102Dialog>(c::Shc1102Card).finished, QDialog::Accepted);
    EXPECT_EQ(enterInEveryField<cards::UltralightDialog>(c::UltralightCard).finished, QDialog::Accepted);
    EXPECT_TRUE(operations().empty());
}

} // namespace
