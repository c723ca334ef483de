/*
 * Checks how the Intensify Test dialog builds its script: adding from the operation list,
 * deleting, modifying, the 50-operation cap, and saving and loading .cmd files of 44-byte records.
 * The fixture's prompter supplies the parameter dialogs an operation opens, the file choices and
 * the message-box answers. Each of these must be queued before the click that needs it, in the
 * order the dialog asks for them. The prompter also records every message and file request, and
 * these are compared once the dialog has closed.
 */
#include "engines/command_file_format.h"
#include "engines/param_dialogs.h"
#include "intensify_fixture.h"
#include "screen_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using engines::IntensifyTestDialog;
using engines::ScriptOperation;

class Editor : public IntensifyTest {
protected:
    // Every file lives in the fixture's temporary directory, which goes away with the fixture.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QByteArray contents(const QString& name) const {
        QFile file(path(name));
        // A file that cannot be opened reads as empty, so a failed save shows up as a size
        // mismatch.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        // ASSERT here returns only from this helper; the test itself goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

// Queued modals answer the parameter dialogs in the order the adds open them: the key dialog for
// operation 0, then the modify-key dialog for operation 5. Test Beep opens none. The first Add,
// with no operation chosen, gives the only message.
TEST_F(Editor, AddAsksTheParametersAndDescribesTheEntry) {
    intensify([this](IntensifyTestDialog& d) {
        prompter.queueModal<engines::KeyParamDialog>([](engines::KeyParamDialog& p) {
            EXPECT_EQ(p.windowTitle(), "装载密码");
            p.keySetCombo.setCurrentIndex(1);
            p.keyBRadio.setChecked(true);
            p.sectorEdit.setText("5");
            p.okButton.click();
        });
        prompter.queueModal<engines::ModifyKeyParamDialog>(
            [](engines::ModifyKeyParamDialog& p) { p.okButton.click(); });
        d.addButton.click(); // nothing chosen
        addOperation(d, 0);
        addOperation(d, 6);
        addOperation(d, 5);
        EXPECT_EQ(scriptNames(d), (QStringList{"0.Load Key", "6.Test Beep", "5.Modify Key"}));
        EXPECT_EQ(d.script().at(0), ScriptOperation::loadKey(5, 5, "5E2D9C417A0B"));
        EXPECT_EQ(d.script().at(1), ScriptOperation::plain(engines::OperationKind::TestBeep));
        // Accepted with its defaults, the modify-key dialog puts these eight hex digits at offset
        // 12 of the trailer text.
        EXPECT_EQ(d.script().at(2).text.substr(12, 8), "FF078069");
        d.scriptList.setCurrentRow(0);
        EXPECT_EQ(d.descriptionEdit.text(), "Key Mode5  Sector:5  Key:5E2D9C417A0B");
        d.scriptList.setCurrentRow(1);
        // An operation without parameters has an empty description.
        EXPECT_EQ(d.descriptionEdit.text(), "");
    });
    EXPECT_EQ(prompter.messages(),
              std::vector<ui::Message>{information("Please select the operation that you want to Add!")});
}

// The block dialog is used by Modify, not by any add, since operations 1, 6 and 7 open no dialog.
TEST_F(Editor, DeleteShiftsAndModifyReplaces) {
    intensify([this](IntensifyTestDialog& d) {
        prompter.queueModal<engines::BlockParamDialog>([](engines::BlockParamDialog& p) {
            p.blockEdit.setText("8");
            p.okButton.click();
        });
        addOperation(d, 1);
        addOperation(d, 6);
        addOperation(d, 7);
        d.scriptList.setCurrentRow(0);
        d.deleteButton.click();
        EXPECT_EQ(scriptNames(d), (QStringList{"6.Test Beep", "7.Test E2"}));
        EXPECT_EQ(d.script().at(1), ScriptOperation::plain(engines::OperationKind::TestE2));
        // A double click on a script line deletes it, as Delete does.
        emit d.scriptList.itemDoubleClicked(d.scriptList.item(1)); // double click deletes
        EXPECT_EQ(scriptNames(d), QStringList{"6.Test Beep"});

        // Modify needs both a chosen operation and a chosen script line; the new operation
        // replaces the line in place and is described at once.
        d.operationList.setCurrentRow(3);
        d.scriptList.setCurrentRow(0);
        d.modifyButton.click();
        EXPECT_EQ(scriptNames(d), QStringList{"3.Read"});
        EXPECT_EQ(d.script().at(0), ScriptOperation::read(8));
        EXPECT_EQ(d.descriptionEdit.text(), "Operated Sector:8");

        // Three refusals in turn: Modify without an operation reports the Add message, Modify
        // without a line reports the Update one, and Delete without a line reports the Delete one.
        d.operationList.clearSelection();
        d.modifyButton.click();
        d.operationList.setCurrentRow(1);
        d.scriptList.clearSelection();
        d.modifyButton.click();
        d.deleteButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"Please select the operation that you want to Add!",
                                                    "Please select the operation that you want to Update!",
                                                    "Please select the operation that you want to Delete!"}));
}

// After Delete no line is chosen: a second Delete asks for a choice and
// removes nothing; each line chosen again (here by keyboard) goes on its own.
TEST_F(Editor, AfterDeleteNoLineIsChosen) {
    intensify([this](IntensifyTestDialog& d) {
        for (int kind : {6, 7, 8, 9})
            addOperation(d, kind);
        d.scriptList.setCurrentRow(1);
        d.deleteButton.click();
        EXPECT_EQ(scriptNames(d), (QStringList{"6.Test Beep", "8.Time Show", "9.Test SAM"}));
        EXPECT_TRUE(d.scriptList.selectedItems().isEmpty());
        EXPECT_TRUE(d.descriptionEdit.text().isEmpty());
        d.deleteButton.click();
        EXPECT_EQ(scriptNames(d), (QStringList{"6.Test Beep", "8.Time Show", "9.Test SAM"}))
            << "the second Delete removed nothing";
        // Deleting from the last row down keeps each chosen row valid, and each Delete gets its
        // own choice.
        for (int left = 3; left > 0; --left) {
            d.scriptList.setCurrentRow(left - 1);
            d.deleteButton.click();
        }
        EXPECT_EQ(scriptNames(d), QStringList{});
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"Please select the operation that you want to Delete!"});
}

// Rows chosen through the accessibility interface count for Add and Delete. Deleting row 1 and
// then row 0 leaves the third line, the second Test Beep, with no message.
TEST_F(Editor, LinesSelectedByAScreenReaderAreTheOperatorsChoice) {
    intensify([](IntensifyTestDialog& d) {
        for (int row : {6, 7, 6}) {
            selectRowAsScreenReader(d.operationList, row);
            d.addButton.click();
        }
        EXPECT_EQ(scriptNames(d), (QStringList{"6.Test Beep", "7.Test E2", "6.Test Beep"}));
        d.scriptList.clearSelection();
        for (int row : {1, 0}) {
            selectRowAsScreenReader(d.scriptList, row);
            d.deleteButton.click();
        }
        EXPECT_EQ(scriptNames(d), QStringList{"6.Test Beep"});
    });
    EXPECT_TRUE(prompter.messages().empty());
}

// The 51st add is refused with one message, and the list stops at 50.
TEST_F(Editor, FiftyOperationsAtMost) {
    intensify([](IntensifyTestDialog& d) {
        for (int i = 0; i < 51; ++i)
            addOperation(d, 6);
        EXPECT_EQ(d.scriptList.count(), 50);
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"A script holds at most 50 operations!"});
}

// Two file choices are queued, one for Save and one for Load. Two operations save as 88 bytes, one
// 44-byte record each, the second record starting at offset 44.
TEST_F(Editor, SaveAndLoadRoundTripByteForByte) {
    prompter.queueFile(path("script.cmd"));
    prompter.queueFile(path("script.cmd"));
    intensify([this](IntensifyTestDialog& d) {
        prompter.queueModal<engines::KeyParamDialog>([](engines::KeyParamDialog& p) { p.okButton.click(); });
        addOperation(d, 2);
        addOperation(d, 9);
        d.saveButton.click();
        const QByteArray saved = contents("script.cmd");
        ASSERT_EQ(saved.size(), 88);
        EXPECT_EQ(saved.left(4), QByteArray("\x02\x00\x00\xFF", 4));
        EXPECT_EQ(saved.mid(44, 5), QByteArray("\x09\xFF\xFF\xFF\x00", 5));
        const auto before = d.script();
        // Emptying the list first shows that the load really refilled it.
        d.scriptList.clear(); // the load must fill it again
        d.loadButton.click();
        EXPECT_EQ(d.script(), before);
        EXPECT_EQ(scriptNames(d), (QStringList{"2.Authentication", "9.Test SAM"}));
    });
    EXPECT_EQ(prompter.fileRequests().at(0),
              (ui::FileRequest{ui::FileRequest::Mode::Save, QStringLiteral("*.cmd"), QStringLiteral("cmd")}));
}

// Three files are refused and leave the script as it was: a length that is not a multiple of 44,
// 51 records, and a missing file, which adds no message. A record of unknown kind 17 loads, is
// listed as unknown, and runs to an unknown-operation line, spelt as the dialog shows it.
TEST_F(Editor, RefusedFilesKeepTheScript) {
    write("45.cmd", QByteArray(45, '\0'));
    write("51.cmd", QByteArray(51 * 44, '\x06'));
    write("unknown.cmd", QByteArray("\x11\xFF\xFF\xFF", 4) + QByteArray(40, 'A'));
    for (const char* name : {"45.cmd", "51.cmd", "missing.cmd", "unknown.cmd"})
        prompter.queueFile(path(name));
    intensify([](IntensifyTestDialog& d) {
        addOperation(d, 6);
        for (int i = 0; i < 3; ++i) {
            d.loadButton.click();
            EXPECT_EQ(scriptNames(d), QStringList{"6.Test Beep"});
        }
        d.loadButton.click();
        EXPECT_EQ(scriptNames(d), QStringList{"Unknown operation 17"});
        EXPECT_EQ(d.script().at(0).text, std::string(40, 'A'));
        d.testButton.click();
        d.tick();
        EXPECT_EQ(d.resultList.item(0)->text(), "Unkownn Operation");
    });
    const ui::Message bad{ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation,
                          "File format Error!", ui::Buttons::Ok};
    EXPECT_EQ(
        prompter.messages(),
        (std::vector<ui::Message>{bad,
                                  {ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation,
                                   "The command file holds more than 50 operations!", ui::Buttons::Ok}}));
}

} // namespace
