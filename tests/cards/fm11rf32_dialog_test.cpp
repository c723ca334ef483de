/*
 * Tests the FM11RF32 dialog against an emulated card of that kind. Sector s holds blocks 4s to
 * 4s+3, and the last of them is its trailer. Verify requests a card and authenticates at the
 * trailer block. Read fills the list with the four blocks in hex, choosing a line copies it into
 * the write field, and a write sends the chosen block and then reads the sector back into the
 * list. Each test ends through the fixture's dialog(), which presses exit after the handler, and
 * readerOperations() and blocksOf() show which calls reached the reader.
 */
#include "card_dialog_fixture.h"
#include "cards/fm11rf32_dialog.h"
#include "ui/accessibility.h"

#include <QTest>

namespace {

namespace c = session::command;
using cards::Fm11rf32Dialog;

const char* const kTrailer = "000000000000FF0780695E2D9C417A0B"; // as key A reads it back

class Fm11rf32 : public CardDialogTest {
protected:
    // The fixture is told which card kind to use.
    Fm11rf32() : CardDialogTest(vqemu::CardKind::Fm11rf32) {}

    void dialog(std::function<void(Fm11rf32Dialog&)> handler) {
        runDialog<Fm11rf32Dialog>(c::Fm11rf32Card, [handler](Fm11rf32Dialog& d) {
            handler(d);
            // Exit is clicked after the handler, also when an ASSERT in it returns early.
            d.exitButton.click();
        });
    }
    // Verifies the sector with key A and reads it into the list.
    static void verifyAndRead(Fm11rf32Dialog& d, const char* sector) {
        // The read takes the sector text again, so verify and read act on the same sector.
        d.sectorEdit.setText(sector);
        d.verifyButton.click();
        d.readButton.click();
    }
    static QStringList lines(const Fm11rf32Dialog& d) {
        QStringList texts;
        // Texts in row order, one per block read.
        for (int i = 0; i < d.blockList.count(); ++i)
            texts << d.blockList.item(i)->text();
        return texts;
    }
    // The block argument of each logged read or write.
    static std::vector<std::string> blocksOf(const std::string& operation) {
        std::vector<std::string> blocks;
        for (const auto& call : calls(operation))
            blocks.push_back(call.args.at(1));
        return blocks;
    }
};

// Defaults on opening; exit rejects without any prompt or reader call.
TEST_F(Fm11rf32, OpensWithItsDefaultsAndClosesWithExit) {
    runDialog<Fm11rf32Dialog>(c::Fm11rf32Card, [](Fm11rf32Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "FM11RF32卡读操作");
        EXPECT_TRUE(d.keyARadio.isChecked());
        EXPECT_TRUE(d.idleBox.isChecked());
        EXPECT_FALSE(d.allBox.isChecked());
        EXPECT_EQ(d.keyEdit.text(), "5E2D9C417A0B");
        EXPECT_EQ(d.sectorEdit.text(), "0");
        EXPECT_EQ(d.sectorNote.text(), "(0--63)");
        EXPECT_EQ(d.blockList.count(), 0);
        EXPECT_TRUE(d.writeEdit.text().isEmpty());
        EXPECT_EQ(d.keyEdit.maxLength(), 12);
        EXPECT_EQ(d.writeEdit.maxLength(), 32);
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.exitButton.click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(readerOperations().empty());
}

TEST_F(Fm11rf32, Sector2VerifiesWithBlock11AndReadsBlocks8To11) {
    for (int b = 8; b < 11; ++b) {
        vqemu::Block data{};
        // Each block b gets the byte 0x11 times b: block 8 is 0x88 in all sixteen bytes, shown as
        // 32 eights.
        data.fill(static_cast<std::uint8_t>(0x10 * b + b));
        vqemu::setCardBlock(card, b, data);
    }
    dialog([](Fm11rf32Dialog& d) {
        verifyAndRead(d, "2");
        // Block 11, the sector's trailer, is left untouched and reads back as kTrailer.
        EXPECT_EQ(lines(d), (QStringList{QString(32, u'8'), QString(32, u'9'),
                                         QStringLiteral("AA").repeated(16), kTrailer}));
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"校验成功"});
    EXPECT_EQ(prompter.messages()[0], application("校验成功"));
    EXPECT_EQ(readerOperations(),
              (std::vector<std::string>{"vq_card", "vq_authentication_passaddr_hex", "vq_read_hex",
                                        "vq_read_hex", "vq_read_hex", "vq_read_hex"}));
    const auto auth = calls("vq_authentication_passaddr_hex").at(0);
    EXPECT_EQ(auth.args.at(1), "0") << "key A";
    // 11 is 4 times 2 plus 3, the trailer block of sector 2.
    EXPECT_EQ(auth.args.at(2), "11");
    EXPECT_EQ(calls("vq_card").at(0).args.at(1), "0") << "idle cards";
    EXPECT_EQ(blocksOf("vq_read_hex"), (std::vector<std::string>{"8", "9", "10", "11"}));
}

TEST_F(Fm11rf32, RequestModeBoxesAreOneChoiceAndKeyBSendsMode4) {
    dialog([](Fm11rf32Dialog& d) {
        // Clicking the checked idle box keeps it checked: the two boxes behave as one choice.
        QTest::mouseClick(&d.idleBox, Qt::LeftButton);
        EXPECT_TRUE(d.idleBox.isChecked()) << "the checked box stays checked";
        EXPECT_FALSE(d.allBox.isChecked());
        QTest::mouseClick(&d.allBox, Qt::LeftButton);
        EXPECT_TRUE(d.allBox.isChecked());
        EXPECT_FALSE(d.idleBox.isChecked());
        QTest::mouseClick(&d.allBox, Qt::LeftButton);
        EXPECT_TRUE(d.allBox.isChecked());
        // All cards are chosen at this verify, so the first request sends 1, and key B sends mode
        // 4.
        d.keyBRadio.setChecked(true);
        d.verifyButton.click();
        QTest::mouseClick(&d.idleBox, Qt::LeftButton);
        EXPECT_FALSE(d.allBox.isChecked());
        d.keyARadio.setChecked(true);
        d.verifyButton.click();
    });
    const auto requests = calls("vq_card");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].args.at(1), "1");
    EXPECT_EQ(requests[1].args.at(1), "0");
    const auto auths = calls("vq_authentication_passaddr_hex");
    ASSERT_EQ(auths.size(), 2u);
    EXPECT_EQ(auths[0].args.at(1), "4");
    EXPECT_EQ(auths[1].args.at(1), "0");
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"校验成功", "校验成功"}));
}

// A short key still reaches the library and fails there; with no card, only the request is made.
TEST_F(Fm11rf32, VerifyFailures) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* key;
        const char* message;
        std::vector<std::string> operations;
    };
    const Case cases[] = {
        {"wrong key", [] {}, "FFFFFFFFFFFF", "校验失败", {"vq_card", "vq_authentication_passaddr_hex"}},
        {"short key", [] {}, "5E2D9C", "校验失败", {"vq_card", "vq_authentication_passaddr_hex"}},
        {"no card", [] { vqemu::clearField(); }, "5E2D9C417A0B", "寻卡失败", {"vq_card"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.arrange();
        dialog([&k](Fm11rf32Dialog& d) {
            d.keyEdit.setText(k.key);
            d.verifyButton.click();
        });
        EXPECT_EQ(prompter.messages().back(), application(k.message));
        EXPECT_EQ(readerOperations(), k.operations);
    }
}

TEST_F(Fm11rf32, SectorOutsideTheCardIsRefusedBeforeAnyCall) {
    using Press = void (*)(Fm11rf32Dialog&);
    const std::pair<const char*, Press> actions[] = {
        {"verify", [](Fm11rf32Dialog& d) { d.verifyButton.click(); }},
        {"read", [](Fm11rf32Dialog& d) { d.readButton.click(); }},
        {"write", [](Fm11rf32Dialog& d) { d.writeButton.click(); }},
    };
    // Both sides of the 0 to 63 range are tried with each action.
    for (const char* sector : {"64", "-1"}) {
        for (const auto& [name, press] : actions) {
            SCOPED_TRACE(std::string(name) + " sector " + sector);
            // press is copied into the capture because a structured binding cannot be captured by
            // a lambda before C++20.
            dialog([&, press = press](Fm11rf32Dialog& d) {
                // Sector 1 is read and a row chosen first, so each refusal is checked with a full
                // list and a chosen line.
                verifyAndRead(d, "1");
                d.blockList.setCurrentRow(0);
                d.sectorEdit.setText(sector);
                // Only calls from the refused action are left in the log.
                vqemu::clearCallLog();
                const auto shown = prompter.messages().size();
                press(d);
                ASSERT_EQ(prompter.messages().size(), shown + 1);
                EXPECT_EQ(prompter.messages().back(), application("请输入一个0到63的整数！"));
                EXPECT_EQ(d.blockList.count(), 4) << "the list still shows the sector read";
            });
            EXPECT_TRUE(readerOperations().empty());
        }
    }
}

TEST_F(Fm11rf32, ASectorThatIsNoNumberKeepsTheOneBefore) {
    dialog([](Fm11rf32Dialog& d) {
        d.sectorEdit.setText("2");
        d.readButton.click(); // not verified: the first block fails
        // x is no integer, so the field's own message shows and the field goes back to 2; the
        // second read starts at block 8 again and fails the same way.
        d.sectorEdit.setText("x");
        d.readButton.click();
        EXPECT_EQ(d.sectorEdit.text(), "2") << "the sector used is shown again";
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"读卡失败1", "请键入一个整数。", "读卡失败1"}));
    EXPECT_EQ(blocksOf("vq_read_hex"), (std::vector<std::string>{"8", "8"}));
}

TEST_F(Fm11rf32, AFailedBlockStopsTheReadAfterTheLinesBefore) {
    // Failing read n of sector 1 leaves n-1 lines and puts n in the message; for example, n=3
    // gives two lines and 读卡失败3.
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE(failing);
        dialog([failing](Fm11rf32Dialog& d) {
            d.sectorEdit.setText("1");
            d.verifyButton.click();
            ASSERT_EQ(vqemu::failCall("vq_read_hex", failing, VQ_ERR_LINK), vqemu::FailCall::Pending);
            d.readButton.click();
            EXPECT_EQ(d.blockList.count(), failing - 1);
        });
        EXPECT_EQ(prompter.messages().back(), application(QStringLiteral("读卡失败%1").arg(failing)));
        EXPECT_EQ(calls("vq_read_hex").size(), static_cast<std::size_t>(failing));
    }
    // A card that leaves the field halfway through fails the same way.
    dialog([this](Fm11rf32Dialog& d) {
        d.sectorEdit.setText("1");
        d.verifyButton.click();
        // After two reads the card leaves, so the third read fails.
        vqemu::leaveFieldAfter(card, 2);
        d.readButton.click();
        EXPECT_EQ(d.blockList.count(), 2);
    });
    EXPECT_EQ(prompter.messages().back(), application("读卡失败3"));
}

TEST_F(Fm11rf32, ChoosingALineCopiesItAndAWriteIsReadBackIntoTheList) {
    const QString data = "00112233445566778899AABBCCDDEEFF";
    dialog([&data](Fm11rf32Dialog& d) {
        verifyAndRead(d, "1");
        // Row 3 is block 7, the trailer, so its line is copied into the write field.
        d.blockList.setCurrentRow(3);
        EXPECT_EQ(d.writeEdit.text(), kTrailer);
        // With no line chosen, the write field is emptied.
        d.blockList.clearSelection();
        EXPECT_EQ(d.writeEdit.text(), "");
        // Row 1 is block 5, all zeros on this card.
        d.blockList.setCurrentRow(1);
        EXPECT_EQ(d.writeEdit.text(), QString(32, u'0'));
        d.writeEdit.setText(data);
        vqemu::clearCallLog();
        // The write goes to block 5, then blocks 4 to 7 are read again to rebuild the list.
        d.writeButton.click();
        EXPECT_EQ(lines(d).at(1), data);
        EXPECT_EQ(d.blockList.count(), 4);
        EXPECT_EQ(d.writeEdit.text(), data) << "rebuilding the list chooses no line";
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"校验成功"}) << "a write that worked says nothing";
    EXPECT_EQ(hex(*vqemu::cardBlock(card, 5)), data);
    EXPECT_EQ(blocksOf("vq_write_hex"), std::vector<std::string>{"5"});
    EXPECT_EQ(blocksOf("vq_read_hex"), (std::vector<std::string>{"4", "5", "6", "7"}));
}

TEST_F(Fm11rf32, TheTrailerLineAsksFirst) {
    const vqemu::Block trailer = *vqemu::cardBlock(card, 7);
    const ui::Message question{ui::BoxKind::Window, "警告", ui::Icon::Exclamation,
                               "所要写入的块是密码块,是否确定写入?", ui::Buttons::OkCancel};
    dialog([this](Fm11rf32Dialog& d) {
        verifyAndRead(d, "1");
        d.blockList.setCurrentRow(3);
        // Cancel on the warning stops the write before any call.
        prompter.queueAnswer(ui::Answer::Cancel);
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), question);
    EXPECT_TRUE(calls("vq_write_hex").empty());
    EXPECT_EQ(*vqemu::cardBlock(card, 7), trailer);

    // OK writes the trailer: here the same keys and access bits again.
    dialog([this](Fm11rf32Dialog& d) {
        verifyAndRead(d, "1");
        d.blockList.setCurrentRow(3);
        d.writeEdit.setText("5E2D9C417A0BFF0780695E2D9C417A0B");
        prompter.queueAnswer(ui::Answer::Ok);
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), question);
    EXPECT_EQ(blocksOf("vq_write_hex"), std::vector<std::string>{"7"});
    EXPECT_EQ(*vqemu::cardBlock(card, 7), trailer);
}

TEST_F(Fm11rf32, WriteRefusals) {
    struct Case {
        const char* name;
        int row; // -1: no line chosen
        const char* text;
        std::function<void()> arrange;
        const char* message;
        std::vector<std::string> operations;
    };
    // Length and a chosen line are checked before any call; only the card's refusal and the
    // non-hexadecimal text reach the library, which fails them.
    const Case cases[] = {
        {"no line chosen", -1, "00112233445566778899AABBCCDDEEFF", [] {}, "请选择块!", {}},
        {"short text", 0, "0011223344", [] {}, "数据长度必须为32", {}},
        {"31 digits", 2, "00112233445566778899AABBCCDDEEF", [] {}, "数据长度必须为32", {}},
        {"card refuses",
         1,
         "00112233445566778899AABBCCDDEEFF",
         [] { vqemu::failCall("vq_write_hex", 1, VQ_ERR_ACCESS); },
         "写卡失败!",
         {"vq_write_hex"}},
        {"not hexadecimal", 1, "00112233445566778899AABBCCDDEEFG", [] {}, "写卡失败!", {"vq_write_hex"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dialog([&k](Fm11rf32Dialog& d) {
            verifyAndRead(d, "1");
            // A row of -1 skips choosing, so no line is chosen.
            if (k.row >= 0) d.blockList.setCurrentRow(k.row);
            d.writeEdit.setText(k.text);
            k.arrange();
            // Cleared after verifyAndRead, so only calls from the write are compared.
            vqemu::clearCallLog();
            d.writeButton.click();
            // In every case the list keeps the four lines of sector 1.
            EXPECT_EQ(d.blockList.count(), 4);
        });
        EXPECT_EQ(prompter.messages().back(), application(k.message));
        EXPECT_EQ(readerOperations(), k.operations);
    }
    // No case wrote row 0, which is block 4, so it is still all zeros.
    EXPECT_EQ(hex(*vqemu::cardBlock(card, 4)), QString(32, u'0'));
}

} // namespace
