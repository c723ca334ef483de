/*
 * Tests ui::execModal under a ScriptedPrompter: each dialog run takes the next queued script,
 * which must be for that dialog's class and drives its widgets, and the result is the first accept
 * or reject, or Rejected when the script leaves the dialog open or none is queued. SectorDialog
 * opens KeyDialog from an action, so scripts run nested in queue order.
 */
#include "scripted_prompter.h"
#include "ui/cdialog.h"
#include "ui/dialog_timer.h"
#include "ui/message_boxes.h"
#include "ui/modal.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class KeyDialog : public ui::CDialog {
public:
    KeyDialog() {
        setWindowTitle("Key");
        form().bindText(keyEdit, key, 12);
        connect(&okButton, &QPushButton::clicked, this, &KeyDialog::accept);
    }

    QString key;
    QLineEdit keyEdit{this};
    QPushButton okButton{"OK", this};
};

// An action of this dialog runs KeyDialog and reports what came back.
class SectorDialog : public ui::CDialog {
public:
    SectorDialog() {
        setWindowTitle("Sector");
        form().bindText(keyEdit, key, 12);
        connect(&modifyButton, &QPushButton::clicked, this, [this] {
            // Takes in the typed key first so KeyDialog starts from it, and shows the members
            // again once the new key is back.
            takeIn();
            KeyDialog keyDialog;
            keyDialog.key = key;
            if (ui::execModal(keyDialog) == QDialog::Accepted) {
                key = keyDialog.key;
                showMembers();
                ui::windowMessageBox(this, "Key changed", "Information", ui::Buttons::Ok,
                                     ui::Icon::Information);
            }
        });
        connect(&okButton, &QPushButton::clicked, this, &SectorDialog::accept);
    }

    QString key;
    QLineEdit keyEdit{this};
    QPushButton modifyButton{"Modify", this};
    QPushButton okButton{"OK", this};
};

TEST(Modal, DialogOpenedFromAnActionTakesTheNextScriptEntry) {
    ui::ScriptedPrompter prompter;
    SectorDialog dialog;
    dialog.key = "FFFFFFFFFFFF";
    // The modify click runs the inner execModal, which takes the KeyDialog script queued after
    // this one; the action's message box is recorded before this script goes on.
    prompter.queueModal<SectorDialog>([&prompter](SectorDialog& d) {
        d.keyEdit.setText("A0A1A2A3A4A5");
        d.modifyButton.click();
        EXPECT_EQ(d.keyEdit.text(), "B0B1B2B3B4B5");
        EXPECT_EQ(prompter.messageTexts(), QStringList{"Key changed"});
        d.okButton.click();
    });
    prompter.queueModal<KeyDialog>([](KeyDialog& d) {
        EXPECT_EQ(d.keyEdit.text(), "A0A1A2A3A4A5");
        d.keyEdit.setText("B0B1B2B3B4B5");
        d.okButton.click();
    });

    EXPECT_EQ(ui::execModal(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.key, "B0B1B2B3B4B5");
    EXPECT_EQ(prompter.modalTitles(), (QStringList{"Sector", "Key"}));
    // Every queued script was consumed.
    EXPECT_EQ(prompter.unused(), 0u);
}

TEST(Modal, DialogLeftOpenOrUnscriptedEndsCancelled) {
    ui::ScriptedPrompter prompter;
    KeyDialog dialog;
    ui::DialogTimer timer(dialog, [] {});
    // An untyped script takes a dialog of any class; this one starts a timer but ends nothing, so
    // the dialog is rejected.
    prompter.queueModal([&timer](QDialog&) { timer.start(1000); });

    EXPECT_EQ(ui::execModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(timer.isActive()); // closing the dialog killed its timer

    // A plain QDialog runs through the same seam.
    QDialog plain;
    // No script is left, so the plain dialog is rejected too and its title is still recorded.
    EXPECT_EQ(ui::execModal(plain), QDialog::Rejected);
    EXPECT_EQ(prompter.modalTitles().size(), 2);
}

TEST(Modal, FirstEndingCounts) {
    ui::ScriptedPrompter prompter;
    QDialog dialog;
    prompter.queueModal([](QDialog& d) {
        d.accept();
        d.reject(); // too late: the operator cannot reach a dialog that has ended
    });
    EXPECT_EQ(ui::execModal(dialog), QDialog::Accepted);
}

TEST(Modal, ScriptMistakesAreReported) {
    // A script queued for another class, or an answer matching none of the box's buttons, is
    // reported as a test failure whose text EXPECT_NONFATAL_FAILURE checks.
    EXPECT_NONFATAL_FAILURE(
        {
            ui::ScriptedPrompter prompter;
            prompter.queueModal<SectorDialog>([](SectorDialog&) {});
            KeyDialog dialog;
            ui::execModal(dialog);
        },
        "another class");
    EXPECT_NONFATAL_FAILURE(
        {
            ui::ScriptedPrompter prompter;
            prompter.queueAnswer(ui::Answer::Yes);
            ui::appMessageBox("Saved");
        },
        "not a button");
}

} // namespace
