#include "app_fixture.h"
#include "cards/mifare_des_dialog.h"
#include "common/program_title.h"
#include "session/command_id.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QTest>

namespace {

namespace c = session::command;
using cards::MifareDesDialog;

class MifareDes : public AppTest {
protected:
    void SetUp() override {
        openUsb();
        vqemu::clearField();
        des = vqemu::placeCard(vqemu::CardKind::MifareDes);
        beepsAtStart = vqemu::readerState().beeps.size(); // opening the port beeps
    }
    void dialog(std::function<void(MifareDesDialog&)> handler) {
        runDialog<MifareDesDialog>(c::DesCard, [handler](MifareDesDialog& d) {
            handler(d);
            d.reject();
        });
    }
    // The calls that reach the reader, without the library's hexadecimal conversions.
    static std::vector<std::string> readerCalls() {
        auto names = operations();
        std::erase_if(names, [](const std::string& name) { return name == "a_hex" || name == "hex_a"; });
        return names;
    }
    std::size_t beeps() const { return vqemu::readerState().beeps.size() - beepsAtStart; }
    vqemu::CardId des = 0;
    std::size_t beepsAtStart = 0;
};

TEST_F(MifareDes, ActivatesThroughBothCascadeLevelsAndBeepsOnce) {
    dialog([](MifareDesDialog& d) {
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.resetButton.click();
        EXPECT_EQ(d.answerEdit.text(), "0B75338002544150444553");
        EXPECT_EQ(d.answerMeaning.text(), "ATS: frames up to 64 bytes; TA=33 TB=80 (FWI 8, SFGI 0) TC=02; "
                                          "historical bytes 54 41 50 44 45 53");
    });
    EXPECT_EQ(readerCalls(),
              (std::vector<std::string>{"vq_request", "vq_anticoll", "vq_select", "vq_anticoll2",
                                        "vq_select2", "vq_pro_resethex", "vq_beep"}));
    ASSERT_EQ(calls("vq_beep").size(), 1u);
    EXPECT_EQ(calls("vq_beep")[0].args[1], "10");
    EXPECT_EQ(calls("vq_request")[0].args[1], "1");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MifareDes, AMifareOneCardIsRefusedBeforeAnyAnticollision) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareOne);
    dialog([](MifareDesDialog& d) { d.resetButton.click(); });
    EXPECT_EQ(readerCalls(), std::vector<std::string>{"vq_request"});
    EXPECT_EQ(prompter.messageTexts(), QStringList{"此卡不是 MF DES卡"});
    EXPECT_EQ(prompter.messages()[0].caption, common::kProgramTitle);
    EXPECT_EQ(prompter.messages()[0].icon, ui::Icon::Exclamation);
}

TEST_F(MifareDes, EachActivationStepNamesItsFailureAndNothingBeeps) {
    struct Case {
        const char* operation;
        const char* message;
    };
    const Case cases[] = {
        {"vq_request", "寻卡错误：8"},         {"vq_anticoll", "vq_anticoll ERROR：8"},
        {"vq_select", "vq_select ERROR：8"},   {"vq_anticoll2", "vq_anticoll2 ERROR：8"},
        {"vq_select2", "vq_select2 ERROR：8"}, {"vq_pro_resethex", "ERR_CODE=8"},
    };
    for (const Case& k : cases) {
        vqemu::clearField(); // a fresh card for each step
        vqemu::placeCard(vqemu::CardKind::MifareDes);
        const std::size_t before = prompter.messages().size();
        vqemu::failCall(k.operation, 1, 8);
        dialog([](MifareDesDialog& d) {
            d.answerEdit.setText("OLD");
            d.resetButton.click();
            EXPECT_EQ(d.answerEdit.text(), "OLD");
        });
        ASSERT_EQ(prompter.messages().size(), before + 1) << k.operation;
        EXPECT_EQ(prompter.messages().back().text, k.message);
        EXPECT_EQ(prompter.messages().back().caption, QString(k.operation) == "vq_pro_resethex"
                                                          ? QStringLiteral("错误提示")
                                                          : common::kProgramTitle);
        EXPECT_EQ(beeps(), 0u) << k.operation;
    }
}

TEST_F(MifareDes, CommandsAreWholeBytesAndAnsweredWithABeep) {
    dialog([](MifareDesDialog& d) {
        d.resetButton.click();
        d.commandEdit.setText("0");
        d.sendButton.click(); // refused: no whole byte
        d.commandEdit.setText(QString(MifareDesDialog::kMaxCommandDigits + 2, u'0'));
        d.sendButton.click();                              // refused: more than the command buffer holds
        d.commandEdit.setText("00A4040007D2760000850101"); // select an application by name
        d.sendButton.click();
        EXPECT_FALSE(d.responseEdit.text().isEmpty());
        d.commandEdit.setText("00E");
        d.sendButton.click(); // one byte, 00: too short a command
    });
    const auto sent = calls("vq_pro_commandhex");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args[1], "12");
    EXPECT_EQ(sent[0].args.back(), "7");
    EXPECT_EQ(sent[1].args[1], "1");
    EXPECT_EQ(prompter.messageTexts().mid(0, 2),
              (QStringList{"请先输入命令！", "命令数据最多256个十六进制字符（128字节），现有258个。"}));
    EXPECT_EQ(beeps(), 1u + (sent[1].result == 0 ? 2u : 1u))
        << "one beep for the reset, one per answered command";
}

TEST_F(MifareDes, AFailedCommandKeepsTheResponseAndDoesNotBeep) {
    vqemu::failCall("vq_pro_commandhex", 1, 6);
    dialog([](MifareDesDialog& d) {
        d.responseEdit.setText("KEPT");
        d.commandEdit.setText("0084000008");
        d.sendButton.click();
        EXPECT_EQ(d.responseEdit.text(), "KEPT");
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"vq_pro_commandhex Error:6"});
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(MifareDes, EnterAndEscapeCloseTheForm) {
    const std::pair<Qt::Key, int> cases[] = {{Qt::Key_Return, QDialog::Accepted},
                                             {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& [key, result] : cases) {
        std::vector<int> finished;
        runDialog<MifareDesDialog>(c::DesCard, [&finished, key = key](MifareDesDialog& d) {
            QObject::connect(&d, &QDialog::finished, [&finished](int r) { finished.push_back(r); });
            d.show(); // as on screen, where a dialog may make a button its default
            d.commandEdit.setFocus();
            QTest::keyClick(&d.commandEdit, key);
        });
        EXPECT_EQ(finished, std::vector<int>{result}) << key;
        EXPECT_TRUE(operations().empty()) << "no button pressed";
    }
}

} // namespace
