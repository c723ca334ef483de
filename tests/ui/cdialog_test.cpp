#include "scripted_prompter.h"
#include "ui/cdialog.h"
#include "ui/message_boxes.h"
#include "ui/modal.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A sector field with a plain OK, an action button that goes on with the
// values held, and Cancel.
class SectorDialog : public ui::CDialog {
public:
    SectorDialog() {
        form().bindInt(sectorEdit, sector, 0, 39);
        connect(&okButton, &QPushButton::clicked, this, &SectorDialog::accept);
        connect(&readButton, &QPushButton::clicked, this, [this] {
            takeIn();
            sectorsRead.push_back(sector);
            showMembers();
        });
        connect(&cancelButton, &QPushButton::clicked, this, &SectorDialog::reject);
    }

    int sector = 0;
    std::vector<int> sectorsRead;
    QLineEdit sectorEdit{this};
    QPushButton okButton{"OK(&O)", this};
    QPushButton readButton{"Read(&R)", this};
    QPushButton cancelButton{"Cancel(&C)", this};
};

TEST(CDialog, PlainOkStaysOpenUntilEveryFieldPasses) {
    ui::ScriptedPrompter prompter;
    SectorDialog dialog;
    dialog.sector = 7;
    prompter.queueModal<SectorDialog>([](SectorDialog& d) {
        EXPECT_EQ(d.sectorEdit.text(), "7"); // the members are shown when the dialog starts
        bool ended = false;
        QObject::connect(&d, &QDialog::finished, [&ended] { ended = true; });

        d.sectorEdit.setText("40");
        d.okButton.click();
        EXPECT_FALSE(ended);
        EXPECT_EQ(d.sector, 40);

        d.sectorEdit.setText("12");
        d.okButton.click();
        EXPECT_TRUE(ended);
    });

    EXPECT_EQ(ui::execModal(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.sector, 12);
    EXPECT_EQ(prompter.messageTexts(), QStringList{"“请填入一个在0和39之间的整数。”"});
}

TEST(CDialog, ActionGoesOnWithTheValuesHeld) {
    ui::ScriptedPrompter prompter;
    SectorDialog dialog;
    dialog.sector = 5;
    prompter.queueModal<SectorDialog>([](SectorDialog& d) {
        d.sectorEdit.setText("abc");
        d.readButton.click(); // not a number: the previous value is used
        d.sectorEdit.setText("50");
        d.readButton.click(); // out of range: the typed value is used
        EXPECT_EQ(d.sectorEdit.text(), "50");
        d.sectorEdit.setText("abc");
        d.cancelButton.click(); // Cancel takes nothing in
    });

    EXPECT_EQ(ui::execModal(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.sectorsRead, (std::vector<int>{5, 50}));
    EXPECT_EQ(dialog.sector, 50);
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"请键入一个整数。", "“请填入一个在0和39之间的整数。”"}));
}

} // namespace
