/*
 * Tests the Initialize Port dialog by running the Open Port command, with a handler that plays the
 * operator inside the modal dialog. Afterwards each test checks the emulated reader's call log,
 * the session state, the menu actions and the prompter's messages. A successful open calls
 * vq_set_addr, then vq_init (or vq_init_485 in RS-485 mode), then a vq_beep on the new handle.
 * Failed attempts leave the dialog open, so a handler must click Cancel or retry before the modal
 * run can return. Baud detection tries the rates in list order until a reader answers.
 */
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>

namespace {

namespace c = session::command;
using app::PortDialog;
using Args = std::vector<std::string>;

// A cancelled dialog and one still waiting after a failed open both have a result other than
// Accepted, so this is true only after a successful open.
bool ended(const PortDialog& d) {
    return d.result() == QDialog::Accepted;
}

class PortDialogTest : public AppTest {
protected:
    // Runs Open Port; handler plays the operator in the dialog.
    void openPort(std::function<void(PortDialog&)> handler) { runDialog(c::OpenPort, std::move(handler)); }
};

// The 21 port entries are USB at index 0 and then COM1 to COM20, which is why item 20 reads
// "COM20".
TEST_F(PortDialogTest, OpensWithTheSessionSelectionAndPlainMode) {
    openPort([](PortDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Initialize Port");
        EXPECT_EQ(d.portCombo.count(), 21);
        EXPECT_EQ(d.portCombo.itemText(20), "COM20");
        EXPECT_EQ(d.portCombo.currentText(), "USB ");
        EXPECT_EQ(d.baudCombo.currentText(), "115200");
        EXPECT_EQ(d.addressEdit.text(), "255");
        // The cast gives the initializer list a single element type, so the check box, label, edit
        // and button can be looped over together.
        for (QWidget* hidden :
             {static_cast<QWidget*>(&d.rs485Box), static_cast<QWidget*>(&d.addressLabel),
              static_cast<QWidget*>(&d.addressEdit), static_cast<QWidget*>(&d.detectButton)})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.cancelButton.click();
    });
    // Cancelling before any click must not touch the reader at all: the call log stays empty, not
    // even showing vq_set_addr.
    EXPECT_FALSE(session().isOpen());
    EXPECT_TRUE(vqemu::callLog().empty());
}

// The defaults are used unchanged: address 255 is set even in plain mode, USB is passed to vq_init
// as 100, and the new handle gets a beep of 10.
TEST_F(PortDialogTest, OkOpensBeepsAndHandsOverTheReader) {
    openPort([](PortDialog& d) { d.okButton.click(); });
    const std::int32_t h = session().readerHandle();
    // Only a positive value counts as an open handle, matching the "open gives 0" failure case
    // further down.
    ASSERT_GT(h, 0);
    const auto log = vqemu::callLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].operation, "vq_set_addr");
    EXPECT_EQ(log[0].args, Args{"255"});
    EXPECT_EQ(log[1].operation, "vq_init");
    EXPECT_EQ(log[1].args, (Args{"100", "115200"}));
    EXPECT_EQ(log[2].operation, "vq_beep");
    EXPECT_EQ(log[2].args, (Args{std::to_string(h), "10"}));
    EXPECT_EQ(vqemu::readerState().beeps, std::vector<std::uint16_t>{10});
}

TEST_F(PortDialogTest, PortAndBaudFromTheLists) {
    struct Case {
        const char* port; // selected entry, or typed text when not on the list
        const char* baud;
        Args initArgs;
    };
    // The first vq_init argument for COMn is n-1, so COM3 gives 2 and COM20 gives 19. Text typed
    // rather than picked falls back to USB (100) for the port and to 1200, the first rate, for the
    // baud.
    const Case cases[] = {
        {"COM3", "115200", {"2", "115200"}},
        {"COM1", "9600", {"0", "9600"}},
        {"COM20", "1200", {"19", "1200"}},
        {"COM7 typed", "115200", {"100", "115200"}}, // typed text counts as USB
        {"USB ", "fast", {"100", "1200"}},           // typed text counts as the first rate
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.port);
        openPort([&k](PortDialog& d) {
            for (auto [combo, text] : {std::pair{&d.portCombo, k.port}, std::pair{&d.baudCombo, k.baud}}) {
                // If findText finds no entry, the text is typed into the editable combo instead,
                // which exercises the fallback to the first item.
                const int index = combo->findText(QString::fromLatin1(text));
                if (index >= 0)
                    combo->setCurrentIndex(index);
                else
                    combo->setEditText(QString::fromLatin1(text));
            }
            d.okButton.click();
            // The emulator refuses COM ports, so OK leaves the dialog open; Cancel ends the modal
            // run so the next case can begin.
            if (!ended(d)) d.cancelButton.click(); // COM ports cannot open yet
        });
        ASSERT_EQ(calls("vq_init").size(), 1u);
        EXPECT_EQ(calls("vq_init")[0].args, k.initArgs);
        // Closing the port between cases keeps each case starting from a closed session.
        frame->runCommand(c::ClosePort);
    }
}

TEST_F(PortDialogTest, OpenFailuresKeepTheDialogOpen) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"incompatible reader", [] { vqemu::setIncompatible(true); }, "Compatibility error!"},
        {"-115 from the open", [] { vqemu::failCall("vq_init", 1, VQ_INIT_INCOMPATIBLE); },
         "Compatibility error!"},
        {"no answer", [] { vqemu::failCall("vq_init", 1, VQ_INIT_NO_ANSWER); }, "Initialize port Error!"},
        {"open gives 0", [] { vqemu::failCall("vq_init", 1, 0); }, "Initialize port Error!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Resetting the emulator stops the previous case's failure setup from carrying over to
        // this one.
        vqemu::reset();
        k.arrange();
        // Recording the count first means the check below sees only the single message that this
        // attempt added.
        const auto before = prompter.messages().size();
        openPort([](PortDialog& d) {
            d.okButton.click();
            EXPECT_FALSE(ended(d));
            d.cancelButton.click();
        });
        ASSERT_EQ(prompter.messages().size(), before + 1);
        EXPECT_EQ(prompter.messages().back(), information(k.message));
        EXPECT_FALSE(session().isOpen());
        // After a failure the menus and the first status pane look as they did before any open was
        // tried.
        EXPECT_FALSE(frame->action(c::ReaderVersion)->isEnabled());
        EXPECT_TRUE(frame->action(c::OpenPort)->isEnabled());
        EXPECT_EQ(pane(1), "Please select port,Baud Rate ");
    }
}

// A reader that opens but fails the beep with a link error is treated as not answering. Its handle
// is closed and the dialog's handle goes back to 0. The injected failure covers one call only, so
// the second OK opens and beeps normally.
TEST_F(PortDialogTest, ReaderThatDoesNotBeepIsClosedAndTheNextTryWorks) {
    vqemu::failCall("vq_beep", 1, VQ_ERR_LINK);
    openPort([this](PortDialog& d) {
        d.okButton.click();
        EXPECT_FALSE(ended(d));
        EXPECT_EQ(d.handle(), 0);
        EXPECT_EQ(prompter.messages().back(), information("Initialize port Error!"));
        d.okButton.click();
    });
    const auto inits = calls("vq_init");
    const auto exits = calls("vq_exit");
    ASSERT_EQ(inits.size(), 2u);
    ASSERT_EQ(exits.size(), 1u);
    // vq_exit gets the handle returned by the first vq_init, so the second open replaces it rather
    // than leaking it.
    EXPECT_EQ(exits[0].args, Args{std::to_string(inits[0].result)}); // the first handle is closed
    EXPECT_EQ(session().readerHandle(), inits[1].result);
    // Only the first, failed attempt produced a message; the successful retry added none.
    EXPECT_EQ(prompter.messages().size(), 1u);
}

TEST_F(PortDialogTest, AReaderWithoutABuzzerIsAcceptedAllTheSame) {
    // A PC/SC reader answers the beep with "not supported": it answered.
    vqemu::failCall("vq_beep", 1, VQ_ERR_NOT_SUPPORTED);
    openPort([this](PortDialog& d) {
        d.okButton.click();
        EXPECT_TRUE(ended(d));
    });
    EXPECT_TRUE(session().isOpen());
    EXPECT_TRUE(calls("vq_exit").empty());
    EXPECT_TRUE(prompter.messages().empty());
}

// Checking the box shows the address controls. The typed address goes to vq_set_addr, which still
// comes first, and vq_init_485 takes vq_init's place with the same port and rate arguments.
TEST_F(PortDialogTest, Rs485OpenUsesTheAddress) {
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        EXPECT_FALSE(d.addressEdit.isHidden());
        EXPECT_FALSE(d.addressLabel.isHidden());
        EXPECT_FALSE(d.detectButton.isHidden());
        d.addressEdit.setText("1");
        d.okButton.click();
    });
    EXPECT_TRUE(session().isOpen());
    EXPECT_EQ(operations().at(0), "vq_set_addr");
    EXPECT_EQ(calls("vq_set_addr")[0].args, Args{"1"});
    EXPECT_EQ(calls("vq_init_485")[0].args, (Args{"100", "115200"}));
    EXPECT_TRUE(calls("vq_init").empty());
}

// A second click unchecks the box again, hiding the controls and setting the mode flag back to 0.
TEST_F(PortDialogTest, UncheckingRs485HidesItsControls) {
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        d.rs485Box.click();
        EXPECT_TRUE(d.addressEdit.isHidden());
        EXPECT_TRUE(d.detectButton.isHidden());
        EXPECT_EQ(d.rs485Flag, 0);
    });
}

TEST_F(PortDialogTest, BadAddresses) {
    // Not a number: reported, and the open goes on with the address held.
    openPort([](PortDialog& d) {
        // The address is only read once the box is checked.
        d.rs485Box.click();
        d.addressEdit.setText("abc");
        d.okButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"请键入一个整数。"});
    // "abc" leaves the address held at the default 255, and that value is passed on.
    EXPECT_EQ(calls("vq_set_addr")[0].args, Args{"255"});
    EXPECT_TRUE(session().isOpen());
    frame->runCommand(c::ClosePort);

    // Out of range: reported, and no call is made, as its low byte would be another reader's address.
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        d.addressEdit.setText("300");
        d.okButton.click();
        // After the out-of-range message, OK has opened nothing. Detect refuses with the same
        // message and leaves the typed text unchanged, which is why the range text appears twice.
        EXPECT_FALSE(ended(d));
        d.detectButton.click();
        EXPECT_EQ(d.addressEdit.text(), "300");
    });
    // The curly quotes are part of the message text itself.
    const QString range = "“请填入一个在0和255之间的整数。”";
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"请键入一个整数。", range, range}));
    EXPECT_TRUE(vqemu::callLog().empty());
    EXPECT_FALSE(session().isOpen());
}

TEST_F(PortDialogTest, FormShowsTheAddressTheAttemptWentOnWith) {
    vqemu::failCall("vq_init_485", 1, VQ_INIT_NO_ANSWER);
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        d.addressEdit.setText("abc");
        d.okButton.click();
        EXPECT_FALSE(ended(d));
        // The form is rewritten with 255, the address that was actually sent, replacing the text
        // the user typed.
        EXPECT_EQ(d.addressEdit.text(), "255");
        d.cancelButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"请键入一个整数。", "Initialize port Error!"}));
    EXPECT_FALSE(session().isOpen());
}

// Detection goes through the rates from index 0: 1200, 2400 and 4800 fail and 9600 answers on the
// fourth vq_init_485. Only that successful open gets a beep, and the session keeps rate index 3.
// The pane shows just "USB " because a USB port pane carries no rate.
TEST_F(PortDialogTest, DetectionFindsTheRateOnTheFourthAttempt) {
    vqemu::answerOnlyAtBaud(9600);
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        d.detectButton.click();
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Baud Rate:9600")});
    const auto inits = calls("vq_init_485");
    ASSERT_EQ(inits.size(), 4u);
    const char* rates[] = {"1200", "2400", "4800", "9600"};
    for (std::size_t i = 0; i < inits.size(); ++i) {
        EXPECT_EQ(inits[i].args, (Args{"100", rates[i]}));
        EXPECT_EQ(inits[i].result > 0, i == 3);
    }
    EXPECT_EQ(operations().front(), "vq_set_addr");
    EXPECT_EQ(calls("vq_beep").size(), 1u);
    EXPECT_TRUE(session().isOpen());
    EXPECT_EQ(session().baudIndex, 3);
    EXPECT_EQ(pane(1), "USB ");
}

// At 1200 the reader opens but does not beep, so it is closed. The one-shot beep failure is then
// used up, so 2400 succeeds and the session keeps rate index 1.
TEST_F(PortDialogTest, DetectionClosesAReaderThatDoesNotBeep) {
    vqemu::failCall("vq_beep", 1, VQ_ERR_LINK);
    openPort([](PortDialog& d) {
        d.rs485Box.click();
        d.detectButton.click();
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Baud Rate:2400")});
    const auto inits = calls("vq_init_485");
    ASSERT_EQ(inits.size(), 2u);
    ASSERT_EQ(calls("vq_exit").size(), 1u);
    EXPECT_EQ(calls("vq_exit")[0].args, Args{std::to_string(inits[0].result)});
    EXPECT_EQ(session().readerHandle(), inits[1].result);
    EXPECT_EQ(session().baudIndex, 1);
}

// Because 300 is not in the list, all ten rates fail, ending at 115200 (index 9), which stays
// stored in the session. The busy cursor is removed before the single message is shown, and no
// beep is made because nothing opened.
TEST_F(PortDialogTest, DetectionFailureAfterTenRatesIsReportedOnce) {
    vqemu::answerOnlyAtBaud(300); // not a rate of the list
    openPort([this](PortDialog& d) {
        d.rs485Box.click();
        d.detectButton.click();
        EXPECT_FALSE(ended(d));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(prompter.messages().size(), 1u);
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application(
                                       "Automatic detect the baud rate error,please check whether "
                                       "the device connection is correct or not!")});
    EXPECT_EQ(calls("vq_init_485").size(), 10u);
    EXPECT_EQ(calls("vq_init_485").back().args, (Args{"100", "115200"}));
    EXPECT_TRUE(calls("vq_beep").empty());
    EXPECT_FALSE(session().isOpen());
    EXPECT_EQ(session().baudIndex, 9);
}

// Double-clicks are sent straight to a dialog that is never shown. Only a right-button
// double-click with both coordinates below 5 shows the message, so two of the five cases do.
TEST_F(PortDialogTest, HiddenMessageInTheTopLeftCorner) {
    struct Case {
        QPointF at;
        Qt::MouseButton button;
        bool shown;
    };
    const Case cases[] = {
        {{3, 4}, Qt::RightButton, true},  {{0, 0}, Qt::RightButton, true}, {{5, 0}, Qt::RightButton, false},
        {{0, 5}, Qt::RightButton, false}, {{3, 4}, Qt::LeftButton, false},
    };
    PortDialog dialog;
    for (const Case& k : cases) {
        QMouseEvent click(QEvent::MouseButtonDblClick, k.at, k.at, k.button, k.button, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &click);
    }
    const QString thanks =
        "Thanks for use this demo,please email to demo@example.com to get a free CARD READER!";
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{application(thanks), application(thanks)}));
}

} // namespace
