#include "cards/shc1102_dialog.h"
#include "cards_fixture.h"
#include "ui/accessibility.h"

#include <QTest>

#include <functional>

namespace {

using cards::Shc1102Dialog;
using vqemu::CardKind;
using Word = std::array<std::uint8_t, 4>;

constexpr Word kFactoryPassword = {0x6B, 0x3F, 0x0E, 0x92};

class Shc1102 : public CardsTest {
protected:
    void SetUp() override {
        openUsb();
        placeOnly(CardKind::Shc1102, 0x11223344);
    }
    // Runs the dialog; the handler plays the operator, then the close box ends it.
    void dialog(std::function<void(Shc1102Dialog&)> handler) {
        runDialog<Shc1102Dialog>(session::command::Shc1102Card, [handler](Shc1102Dialog& d) {
            handler(d);
            d.reject();
        });
    }
};

TEST_F(Shc1102, OpensWithTheFactoryPasswordAndBlock0) {
    dialog([](Shc1102Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "SHC1102卡读写操作");
        EXPECT_EQ(d.passwordEdit.text(), "6B3F0E92");
        EXPECT_EQ(d.blockEdit.text(), "0");
        EXPECT_EQ(d.dataEdit.text(), "");
        EXPECT_EQ(d.passwordLabel.text(), "输入密码(十六进制):");
        EXPECT_EQ(d.blockLabel.text(), "输入块地址( 0 - 15 ):");
        EXPECT_EQ(d.dataLabel.text(), "读写数据(十六进制):");
        EXPECT_EQ(d.checkButton.text(), "核对密码(&C)");
        EXPECT_EQ(d.readButton.text(), "读  卡(&R)");
        EXPECT_EQ(d.writeButton.text(), "写  卡(&W)");
        EXPECT_EQ(d.findChildren<QPushButton*>().size(), 3) << "no exit button";
        for (QLineEdit* edit : {&d.passwordEdit, &d.blockEdit, &d.dataEdit})
            EXPECT_EQ(edit->alignment(), Qt::AlignCenter) << edit->objectName().toStdString();
        EXPECT_EQ(d.passwordEdit.maxLength(), 8);
        EXPECT_EQ(d.dataEdit.maxLength(), 8);
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.dataEdit.clear();
        QTest::keyClicks(&d.dataEdit, "cafe00019");
        EXPECT_EQ(d.dataEdit.text(), "CAFE0001") << "upper case as typed, eight at most";
    });
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(operations().empty());
}

TEST_F(Shc1102, CheckPassword) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* password;
        const char* message;
        std::vector<std::string> operations;
    };
    const std::vector<std::string> requestOnly{"vq_request_shc1102"};
    const std::vector<std::string> checked{"vq_request_shc1102", "a_hex", "vq_auth_shc1102"};
    const Case cases[] = {
        {"no card", [] { vqemu::clearField(); }, "6B3F0E92", "无卡，请放卡在感应区内!!", requestOnly},
        {"request fails", [] { vqemu::failCall("vq_request_shc1102", 1, VQ_ERR_LINK); }, "6B3F0E92",
         "寻卡错误!!", requestOnly},
        // The tag type is looked at before the password's length.
        {"another tag type", [this] { vqemu::setTagType(card, 0x3301); }, "6B3F0E", "此卡不是ShC1102卡",
         requestOnly},
        // Another Type A card answers the SHC1102 request with its own tag type.
        {"a MIFARE One card",
         [] {
             vqemu::clearField();
             vqemu::placeCard(CardKind::MifareOne);
         },
         "6B3F0E92", "此卡不是ShC1102卡", requestOnly},
        {"six digits", [] {}, "6B3F0E", "密码长度错误，必须为8位", requestOnly},
        {"wrong password", [] {}, "6B3F0E93", "核对密码错误！！", checked},
        {"right password", [] {}, "6b3f0e92", "核对密码成功！！", checked},
        // Not hexadecimal: a_hex refuses it and nothing reaches the card.
        {"not hexadecimal", [] {}, "6B3F0EXZ", "核对密码错误！！", {"vq_request_shc1102", "a_hex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeOnly(CardKind::Shc1102);
        c.arrange();
        const std::size_t shown = prompter.messages().size();
        dialog([&c](Shc1102Dialog& d) {
            d.passwordEdit.setText(c.password);
            d.checkButton.click();
            EXPECT_EQ(d.passwordEdit.text(), c.password) << "the password stays";
        });
        EXPECT_EQ(messagesFrom(shown), std::vector<ui::Message>{application(c.message)});
        EXPECT_EQ(operations(), c.operations);
    }
}

TEST_F(Shc1102, ReadAndWriteAreRefusedBeforeThePasswordIsChecked) {
    dialog([](Shc1102Dialog& d) {
        d.blockEdit.setText("5");
        d.readButton.click();
        d.dataEdit.setText("CAFE0001");
        d.writeButton.click();
        d.checkButton.click(); // a refusal leaves the card idle; the check finds it again
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"读卡错误！！", "写卡错误", "核对密码成功！！", "写卡成功!!!"}));
    EXPECT_EQ(word(5), (Word{0xCA, 0xFE, 0x00, 0x01}));
}

TEST_F(Shc1102, AWriteReadsBackAsEightDigits) {
    dialog([](Shc1102Dialog& d) {
        d.checkButton.click();
        d.blockEdit.setText("5");
        d.dataEdit.setText("00A1FF7E");
        d.writeButton.click();
        d.dataEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "00A1FF7E");
        d.blockEdit.setText("0");
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "44332211") << "the serial as the card holds it";
    });
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"核对密码成功！！", "写卡成功!!!", "读卡成功!!!", "读卡成功!!!"}));
    EXPECT_EQ(word(5), (Word{0x00, 0xA1, 0xFF, 0x7E}));
    ASSERT_EQ(calls("vq_write_shc1102").size(), 1u);
    EXPECT_EQ(calls("vq_write_shc1102")[0].args.at(1), "5");
}

TEST_F(Shc1102, WriteGuardsTheManufacturerAndPasswordBlocks) {
    struct Case {
        const char* name;
        const char* block;
        const char* data;
        std::vector<ui::Answer> answers;
        std::vector<ui::Message> messages;
        Word block8;
    };
    const ui::Message question = application("此卡为密码块，真的要修改吗？", ui::Buttons::YesNo);
    const Case cases[] = {
        // Manufacturer blocks are refused before the data's length is looked at.
        {"block 1", "1", "12", {}, {application("此卡为厂商数据块，不能修改")}, kFactoryPassword},
        {"block 0", "0", "12345678", {}, {application("此卡为厂商数据块，不能修改")}, kFactoryPassword},
        {"block 8, No", "8", "12345678", {ui::Answer::No}, {question}, kFactoryPassword},
        // Block 8 asks first, then checks the data's length.
        {"block 8, Yes, short data",
         "8",
         "1234567",
         {ui::Answer::Yes},
         {question, application("错误:数据长度应该为8")},
         kFactoryPassword},
        {"block 8, Yes",
         "8",
         "12345678",
         {ui::Answer::Yes},
         {question, application("写卡成功!!!")},
         {0x12, 0x34, 0x56, 0x78}},
        {"short data", "5", "1234567", {}, {application("错误:数据长度应该为8")}, kFactoryPassword},
        // Not hexadecimal: never written as whatever a_hex would have left.
        {"not hexadecimal", "5", "1234567G", {}, {application("写卡错误")}, kFactoryPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeOnly(CardKind::Shc1102);
        const std::size_t shown = prompter.messages().size();
        ASSERT_TRUE(reader().requestShc1102(readerapi::RequestMode::IdleOnly));
        ASSERT_EQ(reader().authShc1102(kFactoryPassword), 0);
        for (ui::Answer a : c.answers)
            prompter.queueAnswer(a);
        dialog([&c](Shc1102Dialog& d) {
            d.blockEdit.setText(c.block);
            d.dataEdit.setText(c.data);
            d.writeButton.click();
        });
        EXPECT_EQ(messagesFrom(shown), c.messages);
        EXPECT_EQ(word(8), c.block8);
        EXPECT_EQ(word(5), Word{}) << "nothing else written";
        EXPECT_EQ(calls("vq_write_shc1102").size(), c.messages.back().text == "写卡成功!!!" ? 1u : 0u);
    }
}

TEST_F(Shc1102, TheFormChecksTheBlockAndTheActionGoesOn) {
    dialog([](Shc1102Dialog& d) {
        d.checkButton.click();
        d.blockEdit.setText("16");
        d.readButton.click(); // 16 stays held and the library refuses it
        d.blockEdit.setText("x");
        d.readButton.click();  // no number: the block held, 16, is read again
        d.checkButton.click(); // the refusals left the card idle; 16 is still refused
        d.blockEdit.setText("5");
        d.dataEdit.setText("CAFE0001");
        d.writeButton.click();
        d.blockEdit.setText("258");
        d.dataEdit.setText("1234");
        d.writeButton.click(); // the data held, CAFE0001, never wrapped round onto block 2
    });
    const QString range = "“请填入一个在0和15之间的整数。”";
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"核对密码成功！！", range, "读卡错误！！", "请键入一个整数。", "读卡错误！！",
                           range, "核对密码成功！！", "写卡成功!!!", range, "写卡错误"}));
    EXPECT_EQ(word(5), (Word{0xCA, 0xFE, 0x00, 0x01}));
    EXPECT_EQ(word(2), Word{});
    EXPECT_EQ(calls("vq_write_shc1102").size(), 1u);
    const auto reads = calls("vq_read_shc1102");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].args.at(1), "16");
}

TEST_F(Shc1102, ClosesWithEscapeOrWithEnterOnceTheFieldsPass) {
    int result = -1;
    runDialog<Shc1102Dialog>(session::command::Shc1102Card, [&result](Shc1102Dialog& d) {
        d.blockEdit.setText("20");
        QTest::keyClick(&d.blockEdit, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Rejected) << "still open";
        d.blockEdit.setText("7");
        QTest::keyClick(&d.dataEdit, Qt::Key_Enter, Qt::KeypadModifier);
        result = d.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(prompter.messageTexts(), QStringList{"“请填入一个在0和15之间的整数。”"});

    runDialog<Shc1102Dialog>(session::command::Shc1102Card, [&result](Shc1102Dialog& d) {
        QTest::keyClick(&d.passwordEdit, Qt::Key_Escape);
        result = d.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(operations().empty());
}

} // namespace
