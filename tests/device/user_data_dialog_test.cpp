#include "app_fixture.h"
#include "device/user_data_dialog.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

namespace {

namespace c = session::command;
using device::UserDataDialog;

ui::Message info(const QString& text) {
    return {ui::BoxKind::Window, "信息提示", ui::Icon::Information, text, ui::Buttons::Ok};
}

class UserData : public AppTest {
protected:
    void SetUp() override { openUsb(); }
    void dialog(std::function<void(UserDataDialog&)> handler) {
        runDialog<UserDataDialog>(c::UserData, [handler](UserDataDialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
};

TEST_F(UserData, OffsetAndLengthFromTheFirstFiveCharacters) {
    struct Case {
        const char* offset;
        const char* length;
        std::vector<std::string> args; // offset, length
    };
    const Case cases[] = {
        {"", "", {"0", "0"}},
        {"123456", "4", {"12345", "4"}},
        {" 7x", "2y", {"7", "2"}},
        {"-3", "1", {"-3", "1"}},
    };
    for (const Case& k : cases) {
        dialog([&k](UserDataDialog& d) {
            EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
            d.offsetEdit.setText(k.offset);
            d.lengthEdit.setText(k.length);
            d.readButton.click();
        });
        const auto reads = calls("vq_srd_eepromhex");
        ASSERT_EQ(reads.size(), 1u) << k.offset;
        EXPECT_EQ(std::vector<std::string>(reads[0].args.begin() + 1, reads[0].args.begin() + 3), k.args);
    }
    // 12345 is past the memory, -3 before it: the reader's status in hexadecimal.
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{info("05读错误"), info("05读错误")}));
}

TEST_F(UserData, WriteThenReadBack) {
    dialog([](UserDataDialog& d) {
        d.offsetEdit.setText("10");
        d.lengthEdit.setText("4");
        d.dataEdit.setText("a1b2c3d4ff"); // longer than the length: the first four bytes go
        d.writeButton.click();
        d.dataEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "A1B2C3D4");
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{info("写入成功!")});
    const auto eeprom = vqemu::readerState().eeprom;
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin() + 10, eeprom.begin() + 14),
              (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(eeprom[14], 0);
}

TEST_F(UserData, FailuresAndRefusedSizes) {
    vqemu::failCall("vq_srd_eepromhex", 1, -1);
    dialog([](UserDataDialog& d) {
        d.lengthEdit.setText("4");
        d.dataEdit.setText("KEEP");
        d.readButton.click();
        EXPECT_EQ(d.dataEdit.text(), "KEEP");
        d.writeButton.click(); // "KEEP" is not hexadecimal
        d.lengthEdit.setText("300");
        d.readButton.click();
        d.lengthEdit.setText("299");
        d.dataEdit.setText(QString(600, u'0'));
        d.writeButton.click();
        d.dataEdit.setText(QString(598, u'0')); // 299 bytes: the most a text may hold
        d.offsetEdit.setText("0");
        d.writeButton.click();
    });
    EXPECT_EQ(
        prompter.messages(),
        (std::vector<ui::Message>{info("ffffffff读错误"), info("写入错误!"), info("一次最多读出299个字节!"),
                                  info("用户数据最多599个字符!"), info("写入成功!")}));
    EXPECT_EQ(calls("vq_srd_eepromhex").size(), 1u) << "a refused length makes no call";
    EXPECT_EQ(calls("vq_swr_eepromhex").size(), 2u);
}

} // namespace
