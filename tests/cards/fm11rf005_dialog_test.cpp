/*
 * Drives the FM11RF005 dialog against the emulated reader. Each test places one card with serial
 * 0xA1B2C3D4, clicks the dialog's buttons and fields as an operator would, then checks the prompts
 * shown, the reader calls logged and the card blocks left behind. The fixture's dialog() runs a
 * handler and then presses exit. open() does load key, find and verify in that order, which reads
 * and writes need first. Where earlier prompts must be ignored, their count is taken before an
 * action, so only the messages it adds are compared.
 */
#include "cards/fm11rf005_dialog.h"
#include "cards_fixture.h"
#include "ui/accessibility.h"

#include <QTest>

#include <functional>

namespace {

using cards::Fm11rf005Dialog;
using vqemu::CardKind;
using Word = std::array<std::uint8_t, 4>;

// A fresh card's password is the first four bytes of the reader's factory key.
constexpr const char* kGoodKey = "5E2D9C417A0B";

class Fm11rf005 : public CardsTest {
protected:
    void SetUp() override {
        openUsb();
        // Find shows this serial as the eight hex digits A1B2C3D4.
        placeOnly(CardKind::Fm11rf005, 0xA1B2C3D4);
    }
    // Runs the dialog; the handler plays the operator, then "退出" ends it.
    void dialog(std::function<void(Fm11rf005Dialog&)> handler) {
        // Exit is clicked after the handler returns, also when an ASSERT in it returns early, so
        // the dialog ends in every case.
        runDialog<Fm11rf005Dialog>(session::command::Fm11rf005Card, [handler](Fm11rf005Dialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
    // Loads the key, finds the card and verifies it, as the operator does first.
    static void open(Fm11rf005Dialog& d, const char* key = kGoodKey) {
        d.keyEdit.setText(key);
        d.loadKeyButton.click();
        d.findButton.click();
        d.verifyButton.click();
    }
};

// The dialog opens with empty fields except address 0; exit rejects it, and nothing is shown or
// sent.
TEST_F(Fm11rf005, OpensEmptyAndExitCloses) {
    int result = -1;
    runDialog<Fm11rf005Dialog>(session::command::Fm11rf005Card, [&result](Fm11rf005Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "FM11RF005卡操作");
        EXPECT_EQ(d.keyEdit.text(), "");
        EXPECT_EQ(d.serialEdit.text(), "");
        EXPECT_EQ(d.addressEdit.text(), "0");
        EXPECT_EQ(d.dataEdit.text(), "");
        EXPECT_TRUE(d.serialEdit.isReadOnly()) << "display only";
        EXPECT_EQ(d.keyEdit.maxLength(), 12);
        EXPECT_EQ(d.dataEdit.maxLength(), 8);
        const QStringList labels = {d.loadKeyButton.text(), d.keyLabel.text(),   d.findButton.text(),
                                    d.verifyButton.text(),  d.readButton.text(), d.writeButton.text(),
                                    d.addressLabel.text(),  d.dataLabel.text(),  d.exitButton.text()};
        EXPECT_EQ(labels, (QStringList{"装载设备密码", "KEY(12)", "寻卡", "校验密码", "读卡", "写卡",
                                       "地址号", "数据", "退出"}));
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.exitButton.click();
        result = d.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(operations().empty());
}

TEST_F(Fm11rf005, LoadKey) {
    dialog([](Fm11rf005Dialog& d) {
        d.keyEdit.setText("112233445566");
        d.loadKeyButton.click();
        d.keyEdit.setText("1122334455F"); // eleven: nothing is loaded
        d.loadKeyButton.click();
        vqemu::failCall("vq_load_key_hex", 1, VQ_ERR_LINK);
        d.keyEdit.setText("AABBCCDDEEFF");
        d.loadKeyButton.click();
    });
    // The eleven-digit key is refused with a message before any library call, so only two loads
    // are logged.
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{application("装载密码成功！"), application("长度必须为12！"),
                                        application("装载密码错误！")}));
    const auto loads = calls("vq_load_key_hex");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].args.at(1), "0") << "key A of the first set";
    EXPECT_EQ(loads[0].args.at(2), "0") << "sector 0";
    // The failed third load leaves the first key in the reader's key A of set 0, sector 0.
    EXPECT_EQ(vqemu::readerKey(0, false, 0), (vqemu::Key{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
}

TEST_F(Fm11rf005, Find) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message; // none: found
        const char* serial;
    };
    const Case cases[] = {
        {"no card", [] { vqemu::clearField(); }, "无卡！", ""},
        {"request fails", [] { vqemu::failCall("vq_request", 1, VQ_ERR_LINK); }, "寻卡请求失败！", ""},
        {"serial fails", [] { vqemu::failCall("vq_getsnr_fm11rf005_hex", 1, VQ_ERR_LINK); }, "寻卡失败", ""},
        {"found", [] {}, nullptr, "A1B2C3D4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The card is placed again in each case because the no-card case clears the field.
        placeOnly(CardKind::Fm11rf005, 0xA1B2C3D4);
        c.arrange();
        // Messages from earlier cases are skipped by starting the comparison here.
        const std::size_t shown = prompter.messages().size();
        dialog([&c](Fm11rf005Dialog& d) {
            d.addressEdit.setText("7"); // typed, not taken in
            d.findButton.click();
            EXPECT_EQ(d.serialEdit.text(), c.serial);
            // Finding shows the members: the other fields as last taken in.
            EXPECT_EQ(d.addressEdit.text(), c.message ? "7" : "0");
        });
        const std::vector<ui::Message> expected =
            c.message ? std::vector<ui::Message>{application(c.message)} : std::vector<ui::Message>{};
        EXPECT_EQ(messagesFrom(shown), expected);
        EXPECT_EQ(calls("vq_request").at(0).args.at(1), "0") << "idle cards only";
    }
}

TEST_F(Fm11rf005, AddressesOutsideTheCard) {
    dialog([](Fm11rf005Dialog& d) {
        open(d);
        // The card has blocks 0 to 15, so 16 is refused by both read and write before any call.
        d.addressEdit.setText("16");
        d.readButton.click();
        d.dataEdit.setText("01020304");
        d.writeButton.click();
        // A text of seven is refused before the address is looked at.
        d.dataEdit.setText("0102030");
        d.writeButton.click();
    });
    const QString outside = "请输入一个在0到15间的数！";
    // mid(2) skips the two success prompts of open().
    EXPECT_EQ(prompter.messageTexts().mid(2), (QStringList{outside, outside, "长度必须为8！"}));
    EXPECT_TRUE(calls("vq_read_fm11rf005_hex").empty());
    EXPECT_TRUE(calls("vq_write_fm11rf005_hex").empty());
}

TEST_F(Fm11rf005, AnAddressTheFormRefusesKeepsThePreviousOne) {
    ASSERT_TRUE(vqemu::setCardBlock(card, 5, {0x0A, 0x0B, 0x0C, 0x0D}));
    dialog([](Fm11rf005Dialog& d) {
        open(d);
        d.addressEdit.setText("5");
        d.readButton.click();
        d.dataEdit.clear();
        // 300 is outside the 0 to 255 range the address field accepts, so the form shows its own
        // message and puts 5 back; the second read then fills the cleared data field from block 5.
        d.addressEdit.setText("300");
        d.readButton.click();
        EXPECT_EQ(d.addressEdit.text(), "5");
        EXPECT_EQ(d.dataEdit.text(), "0A0B0C0D");
    });
    EXPECT_EQ(prompter.messageTexts().mid(2), QStringList{"“请填入一个在0和255之间的整数。”"});
    const auto reads = calls("vq_read_fm11rf005_hex");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].args.at(1), "5");
}

TEST_F(Fm11rf005, WriteGuardsTheManufacturerAndPasswordBlocks) {
    const ui::Message warning = {ui::BoxKind::Window, "警告", ui::Icon::Exclamation,
                                 "所要写入的块是密码块,是否确定写入?", ui::Buttons::OkCancel};
    struct Case {
        const char* address;
        std::vector<ui::Answer> answers;
        std::vector<ui::Message> messages;
        Word block8;
    };
    // Block 8 of a fresh card holds these four bytes, the start of kGoodKey; only the OK case
    // changes it.
    const Word factory = {0x5E, 0x2D, 0x9C, 0x41};
    const Case cases[] = {
        {"1", {}, {application("此块为厂商数据块，不可写！")}, factory},
        {"0", {}, {application("此块为厂商数据块，不可写！")}, factory},
        {"8", {ui::Answer::Cancel}, {warning}, factory},
        {"8", {ui::Answer::Ok}, {warning, application("写入成功！")}, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh card in each case, so the block written in the OK case does not carry over.
        placeOnly(CardKind::Fm11rf005);
        // Blocks 0 and 1 are taken before the dialog runs, to prove that no case changes them.
        const auto block0 = word(0), block1 = word(1);
        std::size_t shown = 0;
        dialog([&](Fm11rf005Dialog& d) {
            open(d);
            shown = prompter.messages().size();
            // Queued before the click, so the warning box finds its answer.
            for (ui::Answer a : c.answers)
                prompter.queueAnswer(a);
            d.addressEdit.setText(c.address);
            d.dataEdit.setText("12345678");
            d.writeButton.click();
        });
        EXPECT_EQ(messagesFrom(shown), c.messages);
        EXPECT_EQ(word(8), c.block8);
        EXPECT_EQ(word(0), block0);
        EXPECT_EQ(word(1), block1);
    }
}

TEST_F(Fm11rf005, TheCardRefusesAWrongKeyAndAnUnverifiedAccess) {
    dialog([](Fm11rf005Dialog& d) {
        d.addressEdit.setText("5");
        d.readButton.click(); // not verified yet
        // The key differs from kGoodKey in one digit: it loads, but verifying fails, and the read
        // and write after it fail too.
        open(d, "5E2D9C407A0B");
        d.readButton.click();
        d.dataEdit.setText("01020304");
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"读卡失败！", "装载密码成功！", "校验密码失败！", "读卡失败！", "写入失败！"}));
    // Nothing was written, so block 5 stays all zero.
    EXPECT_EQ(word(5), Word{});
    EXPECT_EQ(calls("vq_authentication").at(0).args.at(1), "0");
    EXPECT_EQ(calls("vq_authentication").at(0).args.at(2), "0");
}

TEST_F(Fm11rf005, DataThatIsNotHexadecimalIsLeftToTheLibrary) {
    dialog([](Fm11rf005Dialog& d) {
        open(d);
        d.addressEdit.setText("5");
        d.dataEdit.setText("1234567G");
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messageTexts().back(), "写入失败！");
    const auto writes = calls("vq_write_fm11rf005_hex");
    ASSERT_EQ(writes.size(), 1u);
    // The text reaches the library unchanged and quoted; the library's failure is what the
    // operator sees.
    EXPECT_EQ(writes[0].args.at(2), "\"1234567G\"");
    EXPECT_EQ(word(5), Word{});
}

TEST_F(Fm11rf005, KeyFindVerifyWriteAndReadBack) {
    dialog([](Fm11rf005Dialog& d) {
        open(d);
        EXPECT_EQ(d.serialEdit.text(), "A1B2C3D4");
        d.addressEdit.setText("12");
        // Lowercase digits are written; the read shows them in uppercase, and the key field keeps
        // its text.
        d.dataEdit.setText("c0ffee42");
        d.writeButton.click();
        d.dataEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "C0FFEE42");
        EXPECT_EQ(d.keyEdit.text(), kGoodKey);
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"装载密码成功！", "校验密码成功！", "写入成功！"}));
    EXPECT_EQ(word(12), (Word{0xC0, 0xFF, 0xEE, 0x42}));
    // One call for each step of open() and one each for the write and the read, in the order
    // clicked.
    EXPECT_EQ(operations(), (std::vector<std::string>{"vq_load_key_hex", "vq_request",
                                                      "vq_getsnr_fm11rf005_hex", "vq_authentication",
                                                      "vq_write_fm11rf005_hex", "vq_read_fm11rf005_hex"}));
}

} // namespace
