/*
 * Tests appMessageBox and windowMessageBox: under a ScriptedPrompter each call is recorded as a
 * Message of box kind, caption, icon, text and buttons and answered from the queued answers, and
 * without a prompter a real QMessageBox is shown.
 */
#include "common/program_title.h"
#include "scripted_prompter.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ui::Answer;
using ui::BoxKind;
using ui::Buttons;
using ui::Icon;
using ui::Message;

const QString title = QString::fromUtf8(common::kProgramTitle);

TEST(MessageBoxes, CaptionAndIconFollowTheKindOfBox) {
    ui::ScriptedPrompter prompter;
    QWidget owner;

    // In these calls application boxes carry the program title and fall back to the exclamation
    // icon even when Icon::None is asked for, while window boxes default to the program title and
    // no icon.
    ui::appMessageBox("Baud Rate:9600");
    ui::appMessageBox("Overwrite?", Buttons::YesNo, Icon::Question);
    ui::appMessageBox("No icon given", Buttons::Ok, Icon::None);
    ui::windowMessageBox(&owner, "Reader Version:1.0");
    ui::windowMessageBox(&owner, "Initialize port Error!", "Information", Buttons::Ok, Icon::Information);
    ui::windowMessageBox(&owner, "写卡失败!", "错误提示", Buttons::OkCancel, Icon::Stop);

    EXPECT_EQ(prompter.messages(),
              (std::vector<Message>{
                  {BoxKind::Application, title, Icon::Exclamation, "Baud Rate:9600", Buttons::Ok},
                  {BoxKind::Application, title, Icon::Question, "Overwrite?", Buttons::YesNo},
                  {BoxKind::Application, title, Icon::Exclamation, "No icon given", Buttons::Ok},
                  {BoxKind::Window, title, Icon::None, "Reader Version:1.0", Buttons::Ok},
                  {BoxKind::Window, "Information", Icon::Information, "Initialize port Error!", Buttons::Ok},
                  {BoxKind::Window, "错误提示", Icon::Stop, "写卡失败!", Buttons::OkCancel},
              }));
}

TEST(MessageBoxes, AnswersComeFromTheScriptThenFromTheFirstButton) {
    ui::ScriptedPrompter prompter;
    prompter.queueAnswer(Answer::Cancel);
    prompter.queueAnswer(Answer::No);

    EXPECT_EQ(ui::appMessageBox("a", Buttons::OkCancel), Answer::Cancel);
    EXPECT_EQ(ui::appMessageBox("b", Buttons::YesNoCancel), Answer::No);
    // With the queue empty, the answer is the box's first button: OK, Yes or Retry.
    EXPECT_EQ(ui::appMessageBox("c", Buttons::OkCancel), Answer::Ok);
    EXPECT_EQ(ui::appMessageBox("d", Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(ui::appMessageBox("e", Buttons::RetryCancel), Answer::Retry);
}

// The real box, answered by clicking its Cancel button.
TEST(MessageBoxes, DesktopBoxShowsCaptionTextAndButtonsToScreenReaders) {
    // No ScriptedPrompter exists here, so the real box opens and blocks; the zero-delay timer
    // inspects it from inside its loop and clicks Cancel to end it.
    QWidget owner;
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->text(), "Whether or not to exit the DEMO?");
        // Caption and text are also exposed as the box's accessible name and description.
        EXPECT_EQ(box->accessibleName(), "Warning");
        EXPECT_EQ(box->accessibleDescription(), "Whether or not to exit the DEMO?");
        // Icon::Exclamation shows as QMessageBox::Warning, and OK is the default button.
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
        checked = true;
        box->button(QMessageBox::Cancel)->click();
    });

    EXPECT_EQ(ui::windowMessageBox(&owner, "Whether or not to exit the DEMO?", "Warning", Buttons::OkCancel,
                                   Icon::Exclamation),
              Answer::Cancel);
    // Fails if the timer never found the box, that is, if no modal box was shown.
    EXPECT_TRUE(checked);
}

} // namespace
