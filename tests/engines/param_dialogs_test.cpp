#include "engines/param_dialogs.h"
#include "gtest_printers.h"
#include "scripted_prompter.h"
#include "ui/accessibility.h"
#include "ui/modal.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using engines::BlockParamDialog;
using engines::KeyParamDialog;
using engines::ModifyKeyParamDialog;

template <class D> int run(ui::ScriptedPrompter& prompter, D& dialog, std::function<void(D&)> operator_) {
    prompter.queueModal<D>(std::move(operator_));
    return ui::execModal(dialog);
}

const QString kRange39 = QStringLiteral("“请填入一个在0和39之间的整数。”");

TEST(KeyParamDialog, KeyModesAndSectorRange) {
    ui::ScriptedPrompter prompter;
    struct Case {
        int set;
        bool keyB;
        int mode;
    };
    for (const Case& c : {Case{2, true, 6}, Case{2, false, 2}, Case{0, false, 0}, Case{1, true, 5}}) {
        KeyParamDialog d(nullptr, KeyParamDialog::Load);
        const int result = run<KeyParamDialog>(prompter, d, [&c](KeyParamDialog& k) {
            EXPECT_FALSE(k.windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_EQ(ui::accessibilityGaps(k), QStringList{});
            k.keySetCombo.setCurrentIndex(c.set);
            (c.keyB ? k.keyBRadio : k.keyARadio).setChecked(true);
            k.keyEdit.clear();
            QTest::keyClicks(&k.keyEdit, "7c41e9d0b2"); // ten digits, upper case as typed
            k.okButton.click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(d.keyMode, c.mode);
        EXPECT_EQ(d.key, "7C41E9D0B2") << "no length or digit check";
    }
    KeyParamDialog auth(nullptr, KeyParamDialog::Authenticate);
    run<KeyParamDialog>(prompter, auth, [](KeyParamDialog& k) {
        EXPECT_EQ(k.windowTitle(), "校验密码");
        EXPECT_TRUE(k.keyEdit.isHidden());
        k.sectorEdit.setText("40");
        k.okButton.click();
        EXPECT_NE(k.result(), QDialog::Accepted) << "sector 40 keeps it open";
        k.sectorEdit.setText("39");
        k.okButton.click();
    });
    EXPECT_EQ(auth.sector, 39);
    EXPECT_TRUE(auth.key.isEmpty());
    EXPECT_EQ(prompter.messageTexts(), QStringList{kRange39});
}

TEST(BlockParamDialog, BlockRangeAndData) {
    ui::ScriptedPrompter prompter;
    BlockParamDialog write(nullptr, BlockParamDialog::Write);
    run<BlockParamDialog>(prompter, write, [](BlockParamDialog& b) {
        EXPECT_EQ(b.windowTitle(), "写卡操作");
        EXPECT_EQ(ui::accessibilityGaps(b), QStringList{});
        EXPECT_EQ(b.dataEdit.text(), QString(32, u'F'));
        b.blockEdit.setText("256");
        b.okButton.click();
        b.blockEdit.setText("255");
        b.okButton.click();
    });
    EXPECT_EQ(write.block, 255);
    EXPECT_EQ(prompter.messageTexts(), QStringList{"“请填入一个在0和255之间的整数。”"});

    BlockParamDialog read(nullptr, BlockParamDialog::Read);
    const int result = run<BlockParamDialog>(prompter, read, [](BlockParamDialog& b) {
        EXPECT_EQ(b.windowTitle(), "读卡操作");
        EXPECT_TRUE(b.dataEdit.isHidden());
        b.blockEdit.setText("9");
        QTest::keyClick(&b, Qt::Key_Escape); // closes without the OK logic
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(read.block, 0) << "Esc keeps the values it opened with";
}

TEST(ModifyKeyParamDialog, ChangedAccessBitsAskAndMalformedOnesAreRefused) {
    ui::ScriptedPrompter prompter;
    prompter.queueAnswer(ui::Answer::Ok);
    prompter.queueAnswer(ui::Answer::Cancel);
    ModifyKeyParamDialog d(nullptr);
    run<ModifyKeyParamDialog>(prompter, d, [](ModifyKeyParamDialog& m) {
        EXPECT_EQ(m.windowTitle(), "修改密码");
        EXPECT_EQ(ui::accessibilityGaps(m), QStringList{});
        m.accessEdit.setText("FF078169"); // C1/C2/C3 do not match their inverted copy
        m.okButton.click();
        m.accessEdit.setText("7F078869");
        m.okButton.click(); // cancelled: stays open
        EXPECT_NE(m.result(), QDialog::Accepted);
        m.okButton.click(); // OK
    });
    EXPECT_EQ(d.trailer(), "5E2D9C417A0B7F0788695E2D9C417A0B");
    ASSERT_EQ(prompter.messages().size(), 3u);
    EXPECT_EQ(prompter.messages()[0].caption, "警告");
    EXPECT_EQ(prompter.messages()[1],
              (ui::Message{ui::BoxKind::Window, "警告", ui::Icon::None,
                           "缺省控制字节被修改，请确认是否正确！\n按<确定>确认修改，按<取消>重新修改",
                           ui::Buttons::OkCancel}));

    ModifyKeyParamDialog lower(nullptr);
    run<ModifyKeyParamDialog>(prompter, lower, [](ModifyKeyParamDialog& m) {
        m.accessEdit.clear();
        QTest::keyClicks(&m.accessEdit, "ff078069");
        m.okButton.click();
        EXPECT_EQ(m.result(), QDialog::Accepted) << "the default typed in lower case needs no question";
    });
    EXPECT_EQ(prompter.messages().size(), 3u);
}

} // namespace
