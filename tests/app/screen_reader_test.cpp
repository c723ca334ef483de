// Radios and check boxes driven as a screen reader drives them, by their
// Toggle action, with no click: each does what its click does.
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "cards/cpu_card_dialog.h"
#include "device/device_panel_dialog.h"
#include "engines/auto_test_dialog.h"
#include "engines/clear_card_dialog.h"
#include "screen_reader.h"
#include "session/command_id.h"

#include <set>

namespace {

namespace c = session::command;

class ScreenReader : public AppTest {
protected:
    // The calls of the watched operations, as "operation last-argument".
    static std::vector<std::string> watchedCalls() {
        // The set is built on the first call and reused afterwards; only calls to these four
        // operations are reported.
        static const std::set<std::string> watched{"vq_setcpu", "vq_ctl_mode", "vq_disp_mode",
                                                   "vq_pro_resethex"};
        std::vector<std::string> seen;
        for (const auto& call : vqemu::callLog())
            if (watched.count(call.operation))
                seen.push_back(call.operation + ' ' + (call.args.empty() ? "" : call.args.back()));
        return seen;
    }
};

// Each radio or check box is switched through its Toggle action alone, and the test expects the
// same reader calls a click would make. On the device panel, each toggle sends one mode call in
// the order the controls are toggled.
TEST_F(ScreenReader, AToggledRadioOrCheckBoxDoesWhatAClickDoes) {
    openUsb();
    // With both settings bytes at 0, toggling the reader and time radios changes each mode, and
    // the host and date radios then change them back.
    vqemu::setSettingsByte(0, 0); // host control, date shown
    vqemu::setSettingsByte(1, 0);
    runDialog<device::DevicePanelDialog>(c::DevicePanel, [](device::DevicePanelDialog& d) {
        for (QRadioButton* radio : {&d.readerRadio, &d.timeRadio, &d.hostRadio, &d.dateRadio})
            toggleAsScreenReader(*radio);
        d.exitButton.click();
    });
    EXPECT_EQ(watchedCalls(), (std::vector<std::string>{"vq_ctl_mode 1", "vq_disp_mode 1", "vq_ctl_mode 0",
                                                        "vq_disp_mode 0"}));

    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    // Each of the three CPU card radios sends one vq_setcpu when toggled. Type A, chosen this way,
    // makes the contactless reset call vq_pro_resethex with "out" and show the card's answer.
    runDialog<cards::CpuCardDialog>(c::CpuCard, [](cards::CpuCardDialog& d) {
        toggleAsScreenReader(d.seatRadio);
        toggleAsScreenReader(d.sam3Radio);
        // Type A chosen by the screen reader: the contactless reset activates the card.
        toggleAsScreenReader(d.typeARadio);
        d.contactlessResetButton.click();
        EXPECT_EQ(d.contactlessAnswerEdit.text(), "0B7833800254415050524F");
        d.exitButton.click();
    });
    EXPECT_EQ(watchedCalls(), (std::vector<std::string>{"vq_setcpu 13", "vq_setcpu 12", "vq_setcpu 15",
                                                        "vq_pro_resethex out"}));

    runDialog<engines::AutoTestDialog>(c::AutomaticTest, [](engines::AutoTestDialog& d) {
        // Toggling the count display box sends a single control-mode call with 0.
        toggleAsScreenReader(d.countShowBox);
        d.exitButton.click();
    });
    EXPECT_EQ(watchedCalls(), std::vector<std::string>{"vq_ctl_mode 0"});
}

// These forms make no reader calls, so the test checks the effect on the widgets instead. In the
// port dialog the RS-485 box shows and hides the address controls. In the clearing tool, each of
// the two radio pairs keeps exactly one choice.
TEST_F(ScreenReader, ToggledChoicesOfFormsWithoutReaderCalls) {
    runDialog<app::PortDialog>(c::OpenPort, [](app::PortDialog& d) {
        toggleAsScreenReader(d.rs485Box);
        EXPECT_FALSE(d.addressEdit.isHidden());
        EXPECT_FALSE(d.detectButton.isHidden());
        toggleAsScreenReader(d.rs485Box);
        EXPECT_TRUE(d.addressEdit.isHidden());
        d.cancelButton.click();
    });

    openUsb();
    runDialog<engines::ClearCardDialog>(c::ClearingTool, [](engines::ClearCardDialog& d) {
        toggleAsScreenReader(d.ffRadio);
        toggleAsScreenReader(d.fm11rf32Radio);
        EXPECT_TRUE(d.ffRadio.isChecked());
        EXPECT_FALSE(d.zeroRadio.isChecked());
        EXPECT_TRUE(d.fm11rf32Radio.isChecked());
        EXPECT_FALSE(d.m1Radio.isChecked());
        toggleAsScreenReader(d.ffRadio); // the second of a pair stays chosen
        EXPECT_TRUE(d.ffRadio.isChecked());
        // Toggling the other radio of the pair moves the choice to it, unlike toggling the radio
        // that is already chosen.
        toggleAsScreenReader(d.zeroRadio);
        EXPECT_TRUE(d.zeroRadio.isChecked());
        EXPECT_FALSE(d.ffRadio.isChecked());
        d.exitButton.click();
    });
}

} // namespace
