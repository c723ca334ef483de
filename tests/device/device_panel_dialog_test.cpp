#include "app_fixture.h"
#include "device/device_panel_dialog.h"
#include "session/command_id.h"
#include "session/reader_clock.h"
#include "session/reader_text.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

#include <QAction>

namespace {

namespace c = session::command;
using device::DevicePanelDialog;

ui::Message info(const QString& text) {
    return {ui::BoxKind::Window, "信息提示", ui::Icon::Information, text, ui::Buttons::Ok};
}

class DevicePanel : public AppTest {
protected:
    void SetUp() override { openUsb(); }
    void panel(std::function<void(DevicePanelDialog&)> handler) {
        runDialog<DevicePanelDialog>(c::DevicePanel, [handler](DevicePanelDialog& d) {
            handler(d);
            d.exitButton.click();
            EXPECT_FALSE(d.timerRunning());
        });
    }
};

TEST(ReaderClock, FourteenDigitsWithTheWeekdayFromSunday) {
    const struct {
        QDateTime time;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2007, 3, 15), QTime(14, 30, 45)), "07040315143045"},  // Thursday
        {QDateTime(QDate(2026, 12, 13), QTime(0, 0, 0)), "26001213000000"},    // Sunday
        {QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)), "26061212235959"}, // Saturday
    };
    for (const auto& c : cases)
        EXPECT_EQ(session::readerClockText(c.time), c.text);
    EXPECT_EQ(session::panelTimeText(QDateTime(QDate(2007, 3, 15), QTime(14, 30, 45))),
              "2007.03.15 14:30:45");
}

TEST_F(DevicePanel, OpensFromTheReadersSettings) {
    struct Case {
        std::uint8_t control, format, brightness;
        bool readerControls, showsTime;
        const char* field;
    };
    const Case cases[] = {
        {1, 1, 8, true, true, "8"},
        {0, 0, 15, false, false, "15"},
        {2, 3, 0, true, true, "0"},
    };
    for (const Case& k : cases) {
        vqemu::setSettingsByte(0, k.control);
        vqemu::setSettingsByte(1, k.format);
        vqemu::setSettingsByte(2, k.brightness);
        panel([&k](DevicePanelDialog& d) {
            EXPECT_EQ(d.windowTitle(), "设备操作");
            EXPECT_EQ(d.readerRadio.isChecked(), k.readerControls);
            EXPECT_EQ(d.hostRadio.isChecked(), !k.readerControls);
            EXPECT_EQ(d.timeRadio.isChecked(), k.showsTime);
            EXPECT_EQ(d.brightnessEdit.text(), k.field);
            EXPECT_EQ(d.beepEdit.text(), "10");
            EXPECT_EQ(d.displayEdit.text(), "123.45");
            EXPECT_TRUE(d.timerRunning());
            EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        });
        EXPECT_EQ(operations(), std::vector<std::string>{"srd_alleeprom"});
        EXPECT_EQ(calls("srd_alleeprom")[0].args[1], "0");
        EXPECT_EQ(calls("srd_alleeprom")[0].args[2], "3");
    }
}

TEST_F(DevicePanel, InvalidStoredBrightnessBecomesNineBeforeThePanelShows) {
    vqemu::setSettingsByte(2, 200);
    panel([](DevicePanelDialog& d) {
        EXPECT_EQ(d.brightnessEdit.text(), "9");
        EXPECT_EQ(vqemu::readerState().brightness, 9);
    });
    EXPECT_EQ(operations(), (std::vector<std::string>{"srd_alleeprom", "vq_setbright"}));
}

TEST_F(DevicePanel, AFailedSettingsReadStartsFromZeros) {
    vqemu::failCall("srd_alleeprom", 1, VQ_ERR_LINK);
    panel([](DevicePanelDialog& d) {
        EXPECT_TRUE(d.hostRadio.isChecked());
        EXPECT_TRUE(d.dateRadio.isChecked());
        EXPECT_EQ(d.brightnessEdit.text(), "0");
    });
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(DevicePanel, BeepTimeTexts) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"abc", 0}, {"", 0}, {"12x", 12}, {"999", 999}, {"-5", 0}};
    for (const auto& [text, sent] : cases) {
        panel([text = text](DevicePanelDialog& d) {
            d.beepEdit.setText(text);
            d.beepButton.click();
        });
        EXPECT_EQ(vqemu::readerState().beeps.back(), sent) << text;
    }
    vqemu::failCall("vq_beep", 1, VQ_ERR_LINK);
    panel([](DevicePanelDialog& d) { d.beepButton.click(); });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{info("蜂鸣失败!")});
}

TEST_F(DevicePanel, DisplayAndClockMoveTheControlRadios) {
    vqemu::setSettingsByte(0, 1);
    panel([](DevicePanelDialog& d) {
        d.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 1)); }; // a Sunday
        d.displayEdit.setText("");
        d.displayButton.click();
        EXPECT_TRUE(d.hostRadio.isChecked());
        EXPECT_EQ(vqemu::readerState().displayText, "");
        d.timeButton.click();
        EXPECT_TRUE(d.readerRadio.isChecked());
        EXPECT_EQ(vqemu::readerState().clock, "26001213090501");
        d.tick();
        EXPECT_EQ(d.timeEdit.text(), "2026.12.13 09:05:01");

        // Failed calls move the radios all the same.
        vqemu::failCall("vq_disp_str", 1, VQ_ERR_LINK);
        d.displayButton.click();
        EXPECT_TRUE(d.hostRadio.isChecked());
        vqemu::failCall("vq_settimehex", 1, VQ_ERR_LINK);
        d.timeButton.click();
        EXPECT_TRUE(d.readerRadio.isChecked());
    });
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{info("显示失败!"), info("设置时间失败!")}));
    EXPECT_TRUE(calls("vq_ctl_mode").empty()) << "the radios move without a call";
}

TEST_F(DevicePanel, DisplayTextGoesOutInGbk) {
    vqemu::setSettingsByte(0, 1);
    panel([](DevicePanelDialog& d) {
        d.displayEdit.setText("温度23.5");
        d.displayButton.click();
        EXPECT_EQ(vqemu::readerState().displayText, "\xCE\xC2\xB6\xC8"
                                                    "23.5");
        EXPECT_TRUE(d.hostRadio.isChecked());
        // A character the code page has not: refused, nothing sent, the radios stay.
        d.readerRadio.click();
        vqemu::clearCallLog();
        d.displayEdit.setText("23.5℃☃");
        d.displayButton.click();
        EXPECT_TRUE(calls("vq_disp_str").empty());
        EXPECT_TRUE(d.readerRadio.isChecked());
        EXPECT_EQ(d.displayEdit.text(), "23.5℃☃");
        // Sixteen bytes at most, as the reader counts them: nine Chinese characters are
        // eighteen. The form says so, the action goes on, and the reader refuses.
        d.displayEdit.setText("一二三四五六七八九");
        d.displayButton.click();
    });
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{info(session::notInGbkMessage("☃")),
                                        {ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation,
                                         "“请填入不多于16个的字符。”", ui::Buttons::Ok},
                                        info("显示失败!")}));
}

TEST_F(DevicePanel, BrightnessFormatAndControl) {
    panel([](DevicePanelDialog& d) {
        d.brightnessEdit.setText("12");
        d.brightnessButton.click();
        EXPECT_EQ(vqemu::readerState().brightness, 12);
        d.brightnessEdit.setText("16"); // out of range: the message, then the reader refuses
        d.brightnessButton.click();
        d.brightnessEdit.setText("5");
        d.dateRadio.click();
        EXPECT_EQ(vqemu::readerState().displayMode, 0);
        d.hostRadio.click();
        EXPECT_EQ(vqemu::readerState().controlMode, 0);
        vqemu::failCall("vq_disp_mode", 1, VQ_ERR_LINK);
        d.timeRadio.click();
        EXPECT_TRUE(d.timeRadio.isChecked());
        vqemu::failCall("vq_ctl_mode", 1, VQ_ERR_LINK);
        d.readerRadio.click();
    });
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{{ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation,
                                         "“请填入一个在0和15之间的整数。”", ui::Buttons::Ok},
                                        info("设置亮度失败!"),
                                        info("设置显示格式失败!"),
                                        info("设置显示控制失败!")}));
}

TEST_F(DevicePanel, TheToolbarButtonAndItsShortcutOpenIt) {
    EXPECT_EQ(frame->action(c::DevicePanel)->shortcut(), QKeySequence("Ctrl+Alt+P"));
    prompter.queueModal<DevicePanelDialog>([](DevicePanelDialog& d) { d.exitButton.click(); });
    frame->action(c::DevicePanel)->trigger();
    EXPECT_EQ(prompter.modalTitles().last(), "设备操作");
}

} // namespace
