#include "card_dialog_fixture.h"
#include "cards/ultralight_dialog.h"
#include "ui/accessibility.h"

#include <QTest>

namespace {

namespace c = session::command;
using cards::UltralightDialog;

ui::Message question(int page) {
    return {ui::BoxKind::Window, "Q5 RF Reader DEMO", ui::Icon::Exclamation,
            QStringLiteral("块%1不是数据块，确实要写吗？").arg(page), ui::Buttons::YesNo};
}

class Ultralight : public CardDialogTest {
protected:
    Ultralight() : CardDialogTest(vqemu::CardKind::Ultralight) {}

    // Plays the operator, then closes the form with Escape.
    void dialog(std::function<void(UltralightDialog&)> handler) {
        runDialog<UltralightDialog>(c::UltralightCard, [handler](UltralightDialog& d) {
            handler(d);
            QTest::keyClick(&d.pageEdit, Qt::Key_Escape);
            EXPECT_EQ(d.result(), QDialog::Rejected);
        });
    }
    // The page as the card stores it, as 8 digits.
    QString page(int p) const { return hex(*vqemu::cardBlock(card, p)).left(8); }
    void setPage(int p, const std::array<std::uint8_t, 4>& bytes) {
        vqemu::Block b{};
        std::copy(bytes.begin(), bytes.end(), b.begin());
        ASSERT_TRUE(vqemu::setCardBlock(card, p, b));
    }
};

TEST_F(Ultralight, OpensWithItsDefaultsAndHasNoExitButton) {
    dialog([](UltralightDialog& d) {
        EXPECT_EQ(d.windowTitle(), "MF Ultra Light卡读写操作");
        EXPECT_EQ(d.pageEdit.text(), "0");
        EXPECT_EQ(d.dataEdit.text(), "");
        EXPECT_EQ(d.pageEdit.alignment(), Qt::AlignCenter);
        EXPECT_EQ(d.dataEdit.alignment(), Qt::AlignCenter);
        EXPECT_EQ(d.findChildren<QPushButton*>().size(), 3);
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
    });
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(readerOperations().empty());
}

TEST_F(Ultralight, EnterClosesAsOkOnceThePageIsAnInteger) {
    runDialog<UltralightDialog>(c::UltralightCard, [](UltralightDialog& d) {
        int endings = 0;
        QObject::connect(&d, &QDialog::finished, [&endings] { ++endings; });
        d.pageEdit.setText("x");
        QTest::keyClick(&d.dataEdit, Qt::Key_Return);
        EXPECT_EQ(endings, 0) << "still open";
        d.pageEdit.setText("99");
        QTest::keyClick(&d.dataEdit, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(endings, 1);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"请键入一个整数。"});
    runDialog<UltralightDialog>(c::UltralightCard, [](UltralightDialog& d) { d.close(); });
    EXPECT_TRUE(readerOperations().empty());
}

TEST_F(Ultralight, FindsTheCardThroughBothCascadeLevels) {
    dialog([](UltralightDialog& d) { d.findButton.click(); });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("寻卡成功")});
    EXPECT_EQ(readerOperations(), (std::vector<std::string>{"vq_request", "vq_anticoll", "vq_select",
                                                            "vq_anticoll2", "vq_select2"}));
    EXPECT_EQ(calls("vq_request").at(0).args.at(1), "0") << "idle cards";
    EXPECT_EQ(calls("vq_select").at(0).args.at(1), std::to_string(*vqemu::cardSerial(card)));
}

TEST_F(Ultralight, FindFailures) {
    struct Case {
        const char* message;
        std::function<void(vqemu::CardId)> arrange;
        std::size_t calls; // how far the steps went
    };
    const auto failing = [](const char* operation) {
        return [operation](vqemu::CardId) { vqemu::failCall(operation, 1, VQ_ERR_LINK); };
    };
    const Case cases[] = {
        {"vq_request Error:8", failing("vq_request"), 1},
        {"vq_anticoll Error:8", failing("vq_anticoll"), 2},
        {"vq_select Error:8", failing("vq_select"), 3},
        {"vq_anticoll2 Error:8", failing("vq_anticoll2"), 4},
        {"vq_select2 Error:8", failing("vq_select2"), 5},
        {"无卡", [](vqemu::CardId id) { vqemu::removeCard(id); }, 1},
    };
    const std::vector<std::string> steps{"vq_request", "vq_anticoll", "vq_select", "vq_anticoll2",
                                         "vq_select2"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        k.arrange(card);
        dialog([](UltralightDialog& d) { d.findButton.click(); });
        EXPECT_EQ(prompter.messages().back(), application(k.message));
        EXPECT_EQ(readerOperations(), std::vector<std::string>(steps.begin(), steps.begin() + k.calls));
    }
}

TEST_F(Ultralight, AMifareOneCardIsNoUltralight) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifareOne);
    dialog([](UltralightDialog& d) { d.findButton.click(); });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("此卡不是 Ultra light 卡")});
    EXPECT_EQ(readerOperations(), std::vector<std::string>{"vq_request"});
}

TEST_F(Ultralight, PagesOutside0To15AreRefusedBeforeAnyCall) {
    for (const char* pageText : {"16", "-1"}) {
        for (bool writing : {false, true}) {
            SCOPED_TRACE(std::string(pageText) + (writing ? " write" : " read"));
            dialog([&](UltralightDialog& d) {
                d.pageEdit.setText(pageText);
                d.dataEdit.setText("11223344");
                (writing ? d.writeButton : d.readButton).click();
            });
            EXPECT_EQ(prompter.messages().back(), application("地址号溢出，必须为0-15"));
            EXPECT_TRUE(readerOperations().empty());
        }
    }
}

TEST_F(Ultralight, AReadShowsThePageAskedForInEightDigits) {
    setPage(14, {0x01, 0x23, 0x45, 0x67});
    setPage(15, {0x89, 0xAB, 0xCD, 0xEF});
    dialog([](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText(" 15");
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "89ABCDEF");
        EXPECT_EQ(d.pageEdit.text(), "15") << "the members are shown again";
        d.pageEdit.setText("14");
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "01234567");
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"寻卡成功", "读卡成功", "读卡成功"}));
    const auto reads = calls("vq_read_hex");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].args.at(1), "15");
    EXPECT_EQ(reads[1].args.at(1), "14");
}

TEST_F(Ultralight, AReadWithoutACardSelectedReportsTheStatus) {
    dialog([](UltralightDialog& d) {
        d.dataEdit.setText("before");
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "before") << "a failure leaves the form as it was";
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("read Error:6")});
}

TEST_F(Ultralight, AWriteIsReadBackFromTheCard) {
    dialog([](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText("6");
        d.dataEdit.clear();
        QTest::keyClicks(&d.dataEdit, "a1b2c3d4");
        d.writeButton.click();
        d.dataEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "A1B2C3D4");
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"寻卡成功", "写卡成功", "读卡成功"}));
    EXPECT_EQ(page(6), "A1B2C3D4");
    EXPECT_EQ(page(7), "00000000");
    const auto writes = calls("vq_write_hex");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args.at(1), "6");
    EXPECT_EQ(writes[0].args.at(2), "\"A1B2C3D4" + std::string(24, '0') + "\"");
}

TEST_F(Ultralight, ALockedPageRefusesTheWrite) {
    setPage(2, {0x00, 0x48, 0x10, 0x00}); // L4
    dialog([](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText("4");
        d.dataEdit.setText("11223344");
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), application("write Error:3"));
    EXPECT_EQ(page(4), "00000000");
}

TEST_F(Ultralight, DataThatIsNotHexadecimalIsLeftToTheLibrary) {
    dialog([](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText("6");
        d.dataEdit.setText("12 4567Z");
        d.writeButton.click();
    });
    const auto writes = calls("vq_write_hex");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args.at(2), "\"12 4567Z" + std::string(24, '0') + "\"");
    EXPECT_EQ(prompter.messages().back(), application("write Error:5"));
    EXPECT_EQ(page(6), "00000000");
}

TEST_F(Ultralight, Pages0To3AskFirstAndNoWritesNothing) {
    dialog([this](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText("2");
        d.dataEdit.setText("00000080");
        prompter.queueAnswer(ui::Answer::No);
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), question(2));
    EXPECT_EQ(prompter.messages().size(), 2u) << "No shows nothing more";
    EXPECT_TRUE(calls("vq_write_hex").empty());
    EXPECT_EQ(page(2).right(4), "0000");

    dialog([this](UltralightDialog& d) {
        d.findButton.click();
        d.pageEdit.setText("2");
        d.dataEdit.setText("00000080");
        prompter.queueAnswer(ui::Answer::Yes);
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), application("写卡成功"));
    EXPECT_EQ(page(2).right(4), "0080") << "L15 set";
}

TEST_F(Ultralight, DataOfOtherThanEightCharactersIsRefused) {
    struct Case {
        const char* page;
        const char* data;
        bool asked;
    };
    const Case cases[] = {{"5", "1234567", false},
                          {"15", "123456789", false},
                          {"0", "1234567", true},
                          {"3", "123456789", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.page) + " " + k.data);
        dialog([this, &k](UltralightDialog& d) {
            d.pageEdit.setText(k.page);
            d.dataEdit.setText(k.data);
            if (k.asked) prompter.queueAnswer(ui::Answer::Yes);
            const auto shown = prompter.messages().size();
            d.writeButton.click();
            ASSERT_EQ(prompter.messages().size(), shown + (k.asked ? 2 : 1));
            if (k.asked) {
                EXPECT_EQ(prompter.messages()[shown], question(std::atoi(k.page)));
            }
        });
        EXPECT_EQ(prompter.messages().back(), application("数据长度必须为8"));
        EXPECT_TRUE(readerOperations().empty());
    }
}

} // namespace
