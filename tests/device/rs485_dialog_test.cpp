#include "app_fixture.h"
#include "device/rs485_dialog.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

#include <QKeyEvent>
#include <QTest>

namespace {

namespace c = session::command;
using device::Rs485Dialog;

class Rs485 : public AppTest {
protected:
    void SetUp() override { openUsb(); }
};

TEST_F(Rs485, BaudIndexGoesBackOnlyThroughExit) {
    runDialog<Rs485Dialog>(c::Rs485, [](Rs485Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "485地址号方式下的相关操作：");
        EXPECT_EQ(d.baudCombo.currentText(), "115200");
        EXPECT_EQ(d.addressEdit.text(), "0");
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.baudCombo.setCurrentIndex(8);
        d.changeBaudButton.click();
        d.exitButton.click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(session().baudIndex, 8);
    EXPECT_EQ(calls("vq_changebaud_485").at(0).args.at(1), "57600");
    EXPECT_EQ(prompter.messages().back(),
              application("改变波特率成功，请复位读写器电源并重新运行演示程序！"));

    runDialog<Rs485Dialog>(c::Rs485, [](Rs485Dialog& d) {
        d.baudCombo.setCurrentIndex(3);
        d.changeBaudButton.click();
        d.reject(); // the close box
    });
    EXPECT_EQ(session().baudIndex, 8) << "kept on the close box";
}

TEST_F(Rs485, AFailedBaudChangeStillMovesTheIndex) {
    vqemu::failCall("vq_changebaud_485", 1, VQ_ERR_LINK);
    runDialog<Rs485Dialog>(c::Rs485, [](Rs485Dialog& d) {
        d.baudCombo.setCurrentIndex(2);
        d.changeBaudButton.click();
        d.exitButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), application("改变波特率失败！"));
    EXPECT_EQ(session().baudIndex, 2);
}

TEST_F(Rs485, AddressActions) {
    runDialog<Rs485Dialog>(c::Rs485, [](Rs485Dialog& d) {
        d.addressEdit.setText("9");
        d.confirmButton.click(); // no reader at 9 needs to answer
        d.addressEdit.setText("7");
        d.changeAddressButton.click();
        EXPECT_EQ(vqemu::readerState().address, 7);
        vqemu::failCall("vq_change_addr", 1, VQ_ERR_LINK);
        d.changeAddressButton.click();
        d.exitButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"确认当前设备地址成功！", "改变当前设备地址成功！", "改变当前设备地址失败！"}));
    EXPECT_EQ(calls("vq_set_addr").at(0).args, std::vector<std::string>{"9"});
}

TEST_F(Rs485, AnAddressOutOfRangeStopsEveryAction) {
    runDialog<Rs485Dialog>(c::Rs485, [](Rs485Dialog& d) {
        d.addressEdit.setText("256");
        d.confirmButton.click();
        d.changeAddressButton.click();
        d.changeBaudButton.click();
        d.exitButton.click();
        EXPECT_NE(d.result(), QDialog::Accepted) << "the dialog stays open";
        d.addressEdit.setText("x");
        d.exitButton.click();
        d.reject();
    });
    const ui::Message range = application("“请填入一个在0和255之间的整数。”");
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{range, range, range, range, application("请键入一个整数。")}));
    EXPECT_EQ(operations(), std::vector<std::string>{}) << "no library call";
    EXPECT_EQ(vqemu::readerState().address, 1);
    EXPECT_EQ(session().baudIndex, 9);
}

} // namespace
