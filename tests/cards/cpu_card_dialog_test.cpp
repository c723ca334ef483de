#include "app_fixture.h"
#include "cards/cpu_card_dialog.h"
#include "common/program_title.h"
#include "session/command_id.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <array>

namespace {

namespace c = session::command;
using cards::CpuCardDialog;

ui::Message error(const QString& text, const QString& caption = QStringLiteral("错误提示")) {
    return {ui::BoxKind::Window, caption, ui::Icon::None, text, ui::Buttons::Ok};
}

ui::Message warning(const QString& text) {
    return {ui::BoxKind::Window, "警告", ui::Icon::Exclamation, text, ui::Buttons::Ok};
}

class CpuCard : public AppTest {
protected:
    void SetUp() override { openUsb(); }
    // Runs the dialog from its command; the handler plays the operator, then the dialog is left.
    void dialog(std::function<void(CpuCardDialog&)> handler) {
        runDialog<CpuCardDialog>(c::CpuCard, [handler](CpuCardDialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
    static std::string arg(const std::string& op, std::size_t index, std::size_t call = 0) {
        const auto records = calls(op);
        return call < records.size() && index < records[call].args.size() ? records[call].args[index]
                                                                          : "(none)";
    }
};

TEST_F(CpuCard, EveryOpeningStartsAtSam1WithProtocol0AndTime92) {
    for (int opening = 0; opening < 2; ++opening) {
        dialog([](CpuCardDialog& d) {
            EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
            EXPECT_TRUE(d.sam1Radio.isChecked());
            EXPECT_EQ(d.protocolEdit.text(), "0");
            EXPECT_EQ(d.timeEdit.text(), "92");
            EXPECT_EQ(d.slotCode(), CpuCardDialog::kSam1);
            EXPECT_EQ(d.dialogMode(), 0);
            d.seatRadio.click();
            d.protocolEdit.setText("1");
            d.timeEdit.setText("7");
            d.typeBRadio.click();
            EXPECT_FALSE(d.seatRadio.isChecked()) << "six radios, one group";
        });
        EXPECT_EQ(arg("vq_setcpu", 1), "13");
        EXPECT_EQ(session().cpuSlotCode, CpuCardDialog::kAuxiliarySeat) << "kept after the dialog";
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(CpuCard, AFailedOpeningLeavesTheFieldsAtZeroAndTheSlotCodeAsItWas) {
    vqemu::failCall("vq_setcpu", 1, 8);
    dialog([](CpuCardDialog& d) {
        EXPECT_TRUE(d.sam1Radio.isChecked());
        EXPECT_EQ(d.protocolEdit.text(), "0");
        EXPECT_EQ(d.timeEdit.text(), "0");
        EXPECT_EQ(d.slotCode(), 0);
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{error("ERR_CODE=8", "设置SAM1错误提示")});
}

TEST_F(CpuCard, AFailedSlotSelectionKeepsTheEarlierSlotForTheParameters) {
    dialog([](CpuCardDialog& d) {
        d.sam3Radio.click();
        d.typeARadio.click();
        vqemu::failCall("vq_setcpu", 1, 8);
        d.sam2Radio.click();
        EXPECT_TRUE(d.sam2Radio.isChecked()) << "shown checked all the same";
        EXPECT_EQ(d.slotCode(), 0x0F);
        EXPECT_EQ(d.dialogMode(), 1);
        d.protocolEdit.setText("1");
        d.timeEdit.setText("300"); // refused by the form: the action goes on with 92
        d.parametersButton.click();
        EXPECT_EQ(d.timeEdit.text(), "92") << "the value sent is shown again";
    });
    const auto set = calls("vq_setcpupara");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].args, (std::vector<std::string>{set[0].args[0], "15", "1", "92"}));
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"ERR_CODE=8", "“请填入一个在0和255之间的整数。”", "设置cpu卡参数成功"}));
    EXPECT_EQ(prompter.messages()[0].caption, "设置SAM2错误提示");
    EXPECT_EQ(prompter.messages()[2].caption, common::kProgramTitle);
    EXPECT_EQ(vqemu::readerState().cpuSeat, 0x0F);
}

TEST_F(CpuCard, CommandsGoAsWholeBytes) {
    struct Case {
        const char* digits;
        const char* count;
    };
    const Case cases[] = {{"00A4000002", "5"}, {"00B000000", "4"}, {"", "0"}, {"0", "0"}};
    for (const Case& k : cases) {
        dialog([&k](CpuCardDialog& d) {
            d.seatRadio.click();
            d.contactCommandEdit.setText(k.digits);
            d.contactSendButton.click();
        });
        EXPECT_EQ(arg("vq_cpuapdu_hex", 1), k.count) << k.digits;
    }
}

TEST_F(CpuCard, AContactCardAnswersItsResetAndItsCommands) {
    dialog([](CpuCardDialog& d) {
        d.contactResetButton.click(); // the SAM in slot 1, a T=1 card
        EXPECT_EQ(d.contactAnswerMeaning.text(),
                  "ATR: direct convention; T=1; TA1=18 (Fi 372, Di 12) TC1=00 TD1=81 TD2=31 TA3=FE TB3=45; "
                  "historical bytes 53 41 4D 31 32 36; TCK AF correct");
        d.seatRadio.click();
        d.contactResetButton.click(); // the CPU card in the seat, T=0
        EXPECT_EQ(d.contactAnswerEdit.text(), "3B6600005441504C4142");
        EXPECT_EQ(d.contactAnswerMeaning.text(),
                  "ATR: direct convention; T=0; TB1=00 TC1=00; historical bytes 54 41 50 4C 41 42");
        d.contactCommandEdit.setText("00A40000023F00"); // select the master file
        d.contactSendButton.click();
        EXPECT_TRUE(d.contactStatusMeaning.text().endsWith("more bytes available (GET RESPONSE)"))
            << d.contactStatusMeaning.text().toStdString();
        const int waiting = d.contactResponseEdit.text().right(2).toInt(nullptr, 16);
        d.contactCommandEdit.setText(QStringLiteral("00C00000%1").arg(waiting, 2, 16, QChar(u'0')));
        d.contactSendButton.click();
        EXPECT_EQ(d.contactResponseEdit.text().size(), 2 * waiting + 4);
        EXPECT_EQ(d.contactStatusMeaning.text(), "9000: success");
        d.contactCommandEdit.setText("00EE000000");
        d.contactSendButton.click();
        EXPECT_EQ(d.contactResponseEdit.text(), "6D00");
        EXPECT_EQ(d.contactStatusMeaning.text(), "6D00: instruction code not supported or invalid");
        d.powerDownButton.click();
        d.contactSendButton.click(); // a card without power answers nothing
        EXPECT_EQ(d.contactResponseEdit.text(), "6D00") << "kept";
    });
    ASSERT_EQ(calls("vq_cpudown").size(), 1u);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].caption, "错误提示");
    EXPECT_TRUE(prompter.messages()[0].text.startsWith("ERR_CODE="));
}

TEST_F(CpuCard, OverlongCommandsAreRefusedBeforeAnyCall) {
    const QString overlong(CpuCardDialog::kMaxCommandDigits + 1, u'0');
    dialog([&overlong](CpuCardDialog& d) {
        d.contactCommandEdit.setText(overlong);
        d.contactSendButton.click();
        d.contactlessCommandEdit.setText(overlong);
        d.contactlessSendButton.click();
        d.contactlessCommandEdit.clear();
        d.contactlessSendButton.click();
        EXPECT_EQ(d.contactCommandEdit.text(), overlong) << "nothing is cut";
    });
    EXPECT_TRUE(calls("vq_cpuapdu_hex").empty());
    EXPECT_TRUE(calls("vq_pro_commandlink_hex").empty());
    const auto refused = warning("命令数据最多510个十六进制字符（255字节），现有511个。");
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{refused, refused, warning("写入长度不正确！")}));
}

TEST_F(CpuCard, ContactlessResetWithAContactSlotClearsTheAnswerAndCallsNothing) {
    dialog([](CpuCardDialog& d) {
        d.contactlessAnswerEdit.setText("OLD");
        vqemu::clearCallLog();
        d.contactlessResetButton.click();
        EXPECT_EQ(d.contactlessAnswerEdit.text(), "");
        EXPECT_TRUE(operations().empty());
    });
}

TEST_F(CpuCard, PowerDownHaltsTheContactlessCardOnceTypeAOrBIsChosen) {
    using Radio = QRadioButton CpuCardDialog::*;
    const std::pair<Radio, const char*> cases[] = {{&CpuCardDialog::seatRadio, "vq_cpudown"},
                                                   {&CpuCardDialog::typeARadio, "vq_pro_halt"},
                                                   {&CpuCardDialog::typeBRadio, "vq_pro_halt"}};
    for (const auto& [radio, operation] : cases) {
        dialog([radio = radio, operation = operation](CpuCardDialog& d) {
            (d.*radio).click();
            vqemu::clearCallLog();
            d.powerDownButton.click();
            EXPECT_EQ(operations(), std::vector<std::string>{operation});
        });
    }
}

TEST_F(CpuCard, TypeASearchFailuresOtherThanNoCardStillTryTheReset) {
    struct Case {
        int searchStatus;
        bool reset;
    };
    for (const Case k : {Case{1, false}, Case{8, true}}) {
        dialog([&k](CpuCardDialog& d) {
            d.typeARadio.click();
            vqemu::failCall("vq_card", 1, k.searchStatus);
            vqemu::clearCallLog();
            d.contactlessResetButton.click();
            EXPECT_EQ(calls("vq_pro_resethex").size(), k.reset ? 1u : 0u) << k.searchStatus;
        });
    }
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_EQ(prompter.messages()[0], error("没有寻到卡!"));
}

TEST_F(CpuCard, LeavingPutsTheReaderBackToTypeA) {
    dialog([](CpuCardDialog& d) {
        d.typeBRadio.click();
        d.contactlessResetButton.click();
        vqemu::clearCallLog();
    });
    const auto config = calls("vq_config_card");
    ASSERT_FALSE(config.empty());
    EXPECT_EQ(config.back().args[1], "65");
    EXPECT_EQ(vqemu::readerState().rfMode, 0x41);
}

TEST_F(CpuCard, FieldOffAndResetReportOnlyTheirFailures) {
    dialog([](CpuCardDialog& d) {
        d.fieldOffButton.click();
        EXPECT_FALSE(vqemu::readerState().rfOn);
        d.fieldResetButton.click();
        EXPECT_TRUE(vqemu::readerState().rfOn);
        vqemu::failCall("vq_reset", 1, 8);
        vqemu::failCall("vq_reset", 2, 8);
        d.fieldOffButton.click();
        d.fieldResetButton.click();
    });
    EXPECT_EQ(calls("vq_reset")[0].args[1], "0");
    EXPECT_EQ(calls("vq_reset")[1].args[1], "10");
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{{ui::BoxKind::Application, common::kProgramTitle,
                                         ui::Icon::Exclamation, "Close the RF failed!", ui::Buttons::Ok},
                                        {ui::BoxKind::Application, common::kProgramTitle,
                                         ui::Icon::Exclamation, "Reset the RF failed!", ui::Buttons::Ok}}));
}

} // namespace

namespace {

TEST_F(CpuCard, ATypeBCardAnswersItsRequestAndItsCommands) {
    vqemu::clearField();
    vqemu::placeTypeBCard();
    dialog([](CpuCardDialog& d) {
        d.typeBRadio.click();
        d.contactlessResetButton.click();
        EXPECT_EQ(d.contactlessAnswerEdit.text().size(), 26);
        EXPECT_TRUE(d.contactlessAnswerEdit.text().startsWith("502A613F90"));
        EXPECT_TRUE(d.contactlessAnswerMeaning.text().startsWith("ATQB: identifier 2A613F90;"))
            << d.contactlessAnswerMeaning.text().toStdString();
        d.contactlessCommandEdit.setText("0084000008"); // get challenge
        d.contactlessSendButton.click();
        EXPECT_EQ(d.contactlessResponseEdit.text().size(), 2 * 8 + 4);
        EXPECT_EQ(d.contactlessStatusMeaning.text(), "9000: success");
    });
    EXPECT_EQ(calls("vq_config_card")[0].args[1], "66");
    const auto attrib = calls("vq_attrib");
    ASSERT_EQ(attrib.size(), 1u);
    EXPECT_EQ(attrib[0].args[1], "2A613F90") << "bytes 1-4 of the answer";
    EXPECT_EQ(calls("vq_request_b")[0].args,
              (std::vector<std::string>{attrib[0].args[0], "0", "0", "0", "out"}));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(CpuCard, ATypeACardGivesLongAnswersThroughChainedFrames) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    dialog([](CpuCardDialog& d) {
        d.typeARadio.click();
        d.contactlessResetButton.click();
        EXPECT_EQ(d.contactlessAnswerEdit.text(), "0B7833800254415050524F");
        EXPECT_EQ(d.contactlessAnswerMeaning.text(), "ATS: frames up to 256 bytes; TA=33 TB=80 (FWI 8, SFGI "
                                                     "0) TC=02; historical bytes 54 41 50 50 52 4F");
        for (const char* command : {"00A4040C08F05441504C414201", "00A4000C020102"}) {
            d.contactlessCommandEdit.setText(command);
            d.contactlessSendButton.click();
            EXPECT_EQ(d.contactlessResponseEdit.text(), "9000") << command;
        }
        d.contactlessCommandEdit.setText("00B00000F0"); // the whole 240-byte file
        d.contactlessSendButton.click();
        EXPECT_EQ(d.contactlessResponseEdit.text().size(), 2 * 240 + 4);
        EXPECT_TRUE(d.contactlessResponseEdit.text().startsWith("000102"));
        d.contactlessCommandEdit.setText("80B0000000"); // a class the card does not know
        d.contactlessSendButton.click();
        EXPECT_EQ(d.contactlessStatusMeaning.text(), "6E00: class not supported");
    });
    for (const auto& sent : calls("vq_pro_commandlink_hex"))
        EXPECT_EQ(std::vector<std::string>(sent.args.end() - 2, sent.args.end()),
                  (std::vector<std::string>{"7", "56"}));
    EXPECT_TRUE(prompter.messages().empty());
}

} // namespace

namespace {

// Every failure of the reader shows one box with its status and leaves the
// answers and responses of both halves as they were.
TEST_F(CpuCard, EachFailureShowsItsStatusOnceAndLeavesTheAnswersAlone) {
    using Step = void (*)(CpuCardDialog&);
    struct Case {
        Step before; // what the operator did first (it succeeds)
        const char* operation;
        Step act;
        ui::Message shown;
    };
    const auto nothing = [](CpuCardDialog&) {};
    const auto typeA = [](CpuCardDialog& d) { d.typeARadio.click(); };
    const auto typeB = [](CpuCardDialog& d) { d.typeBRadio.click(); };
    const Case cases[] = {
        {nothing, "vq_setcpu", [](CpuCardDialog& d) { d.seatRadio.click(); },
         error("ERR_CODE=8", "设置附卡座错误提示")},
        {nothing, "vq_setcpu", [](CpuCardDialog& d) { d.sam1Radio.click(); },
         error("ERR_CODE=8", "设置SAM1错误提示")},
        {nothing, "vq_setcpu", [](CpuCardDialog& d) { d.sam3Radio.click(); },
         error("ERR_CODE=8", "设置SAM3错误提示")},
        {nothing,
         "vq_setcpupara",
         [](CpuCardDialog& d) { d.parametersButton.click(); },
         {ui::BoxKind::Window, common::kProgramTitle, ui::Icon::None, "设置cpu卡参数错误", ui::Buttons::Ok}},
        {nothing, "vq_cpureset_hex", [](CpuCardDialog& d) { d.contactResetButton.click(); },
         error("ERR_CODE=8")},
        {[](CpuCardDialog& d) { d.contactResetButton.click(); }, "vq_cpuapdu_hex",
         [](CpuCardDialog& d) { d.contactSendButton.click(); }, error("ERR_CODE=8")},
        {nothing, "vq_cpudown", [](CpuCardDialog& d) { d.powerDownButton.click(); }, error("ERR_CODE=8")},
        {typeA, "vq_pro_halt", [](CpuCardDialog& d) { d.powerDownButton.click(); }, error("ERR_CODE=8")},
        {typeA, "vq_pro_resethex", [](CpuCardDialog& d) { d.contactlessResetButton.click(); },
         error("ERR_CODE=8")},
        {typeB, "vq_config_card", [](CpuCardDialog& d) { d.contactlessResetButton.click(); },
         error("vq_config_card ERR_CODE=8")},
        {typeB, "vq_request_b", [](CpuCardDialog& d) { d.contactlessResetButton.click(); },
         error("vq_request_b ERR_CODE=8")},
        {typeB, "vq_attrib", [](CpuCardDialog& d) { d.contactlessResetButton.click(); },
         error("vq_attrib ERR_CODE=8")},
        {typeA, "vq_pro_commandlink_hex", [](CpuCardDialog& d) { d.contactlessSendButton.click(); },
         error("ERR_CODE=8")},
    };
    vqemu::placeTypeBCard();
    for (const Case& k : cases) {
        const std::size_t earlier = prompter.messages().size();
        dialog([&k](CpuCardDialog& d) {
            k.before(d);
            d.contactCommandEdit.setText("0084000008");
            d.contactlessCommandEdit.setText("0084000008");
            const std::array<QLineEdit*, 4> answers{&d.contactAnswerEdit, &d.contactResponseEdit,
                                                    &d.contactlessAnswerEdit, &d.contactlessResponseEdit};
            for (QLineEdit* answer : answers)
                answer->setText("AA");
            vqemu::failCall(k.operation, 1, 8);
            k.act(d);
            for (QLineEdit* answer : answers)
                EXPECT_EQ(answer->text(), "AA")
                    << k.operation << " " << answer->accessibleName().toStdString();
        });
        const std::vector<ui::Message> shown(
            prompter.messages().begin() + static_cast<std::ptrdiff_t>(earlier), prompter.messages().end());
        EXPECT_EQ(shown, std::vector<ui::Message>{k.shown}) << k.operation;
    }
}

TEST_F(CpuCard, TypeAActivationGoesOnWhenChoosingTypeAFails) {
    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    dialog([](CpuCardDialog& d) {
        d.typeARadio.click();
        vqemu::failCall("vq_config_card", 1, 8);
        d.contactlessResetButton.click();
        EXPECT_EQ(d.contactlessAnswerEdit.text(), "0B7833800254415050524F");
    });
    EXPECT_EQ(calls("vq_config_card")[0].args[1], "65");
    EXPECT_EQ(calls("vq_pro_resethex").size(), 1u);
    EXPECT_TRUE(prompter.messages().empty());
}

} // namespace
