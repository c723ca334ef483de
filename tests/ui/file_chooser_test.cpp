/*
 * Tests ui::chooseFile both under a ScriptedPrompter, which replays queued paths and cancels and
 * records each FileRequest, and through DesktopPrompter, which opens a real QFileDialog set from
 * the request's mode, filter pattern and suffix.
 */
#include "scripted_prompter.h"
#include "ui/desktop_prompter.h"
#include "ui/file_chooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ui::FileRequest;

const FileRequest saveKeys{FileRequest::Mode::Save, "*.key", "key"};
const FileRequest openCommands{FileRequest::Mode::Open, "*.cmd", "cmd"};

TEST(FileChooser, ScriptChoosesOrCancels) {
    ui::ScriptedPrompter prompter;
    prompter.queueFile("/tmp/keys.key");
    prompter.queueFileCancel();

    EXPECT_EQ(ui::chooseFile(nullptr, saveKeys), QString("/tmp/keys.key"));
    EXPECT_EQ(ui::chooseFile(nullptr, openCommands), std::nullopt);
    EXPECT_EQ(ui::chooseFile(nullptr, openCommands), std::nullopt); // unscripted: cancelled
    EXPECT_EQ(prompter.fileRequests(), (std::vector<FileRequest>{saveKeys, openCommands, openCommands}));
}

TEST(FileChooser, DesktopSaveListsThePatternAndAddsTheSuffix) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The chooser is modal and blocks inside chooseFile, so a zero-delay timer runs these checks
    // from within its event loop and then accepts it.
    QTimer::singleShot(0, [&dir] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(chooser->nameFilters(), QStringList{"*.key"});
        chooser->setDirectory(dir.path());
        // The name is chosen without the suffix, so the expected path shows the request's "key"
        // suffix being added.
        chooser->selectFile("session");
        static_cast<QDialog*>(chooser)->accept(); // as the Save button does
    });

    ui::DesktopPrompter desktop;
    EXPECT_EQ(desktop.chooseFile(nullptr, saveKeys), dir.filePath("session.key"));
}

TEST(FileChooser, DesktopOpenNeedsAnExistingFile) {
    // Builds the dialog without running it, so its settings are checked with nothing shown.
    auto chooser = ui::DesktopPrompter::makeFileDialog(nullptr, openCommands);
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(chooser->nameFilters(), QStringList{"*.cmd"});
}

} // namespace
