#include "mifare/value_operation_dialog.h"
#include "mifare_fixture.h"
#include "ui/accessibility.h"

namespace {

namespace c = session::command;
using mifare::ValueOperationDialog;

class ValueOperation : public MifareTest {
protected:
    void values(std::function<void(ValueOperationDialog&)> handler) {
        runDialog<ValueOperationDialog>(c::ValueOperation, [handler](ValueOperationDialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
    std::int32_t valueOnCard(int block) const {
        const vqemu::Block b = *vqemu::cardBlock(card, block);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16) |
                                         static_cast<std::uint32_t>(b[3]) << 24);
    }
};

TEST_F(ValueOperation, OpensWithItsDefaultsAndAsksForTheBlock) {
    values([](ValueOperationDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Value Operation");
        EXPECT_EQ(d.sectorEdit.text(), "1");
        EXPECT_EQ(d.relativeCombo.currentIndex(), -1);
        EXPECT_EQ(d.initEdit.text(), "1000");
        EXPECT_TRUE(d.keyARadio.isChecked());
        EXPECT_TRUE(d.addressNote.text().isEmpty());
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.readButton.click();
    });
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Please select relative BlcokNO!")});
    EXPECT_EQ(readerOperations(), std::vector<std::string>{"vq_card"});
}

TEST_F(ValueOperation, EachButtonRunsTheOperationItsLabelNames) {
    values([](ValueOperationDialog& d) {
        d.sectorEdit.setText("2");
        d.relativeCombo.setCurrentIndex(1);
        EXPECT_EQ(d.addressNote.text(), "Absolute Address: 9");
        d.initButton.click();
        EXPECT_EQ(d.statusText.text(), "Initialize value OK!");
        d.incrementEdit.setText("25");
        d.incrementButton.click();
        EXPECT_EQ(d.statusText.text(), "Increment OK!");
        d.decrementEdit.setText("5");
        d.decrementButton.click();
        EXPECT_EQ(d.statusText.text(), "Decrement OK!");
        d.readButton.click();
        EXPECT_EQ(d.statusText.text(), "Read OK!");
        EXPECT_EQ(d.readEdit.text(), "1020");
    });
    EXPECT_TRUE(prompter.messages().empty()) << "success shows no box";
    EXPECT_EQ(valueOnCard(9), 1020);
    ASSERT_EQ(calls("vq_initval").size(), 1u);
    EXPECT_EQ(calls("vq_initval")[0].args,
              (std::vector<std::string>{calls("vq_initval")[0].args[0], "9", "1000"}));
    EXPECT_EQ(calls("vq_increment").at(0).args.at(2), "25");
    EXPECT_EQ(calls("vq_decrement").at(0).args.at(2), "5");
    for (const auto& auth : calls("vq_authentication"))
        EXPECT_EQ(auth.args, (std::vector<std::string>{auth.args[0], "0", "2"})) << "key A of the first set";
}

TEST_F(ValueOperation, RefusedSteps) {
    struct Case {
        const char* sector;
        int relative;
        std::function<void(ValueOperationDialog&)> press;
        const char* message;
        std::vector<std::string> operations;
    };
    const Case cases[] = {
        {"16",
         1,
         [](ValueOperationDialog& d) { d.readButton.click(); },
         "Please input an integer range from 0 to 15!",
         {"vq_card"}},
        {"-1",
         1,
         [](ValueOperationDialog& d) { d.initButton.click(); },
         "Please input an integer range from 0 to 15!",
         {"vq_card"}},
        {"0",
         3,
         [](ValueOperationDialog& d) { d.readButton.click(); },
         "This Block stores the Key,can't read value!",
         {"vq_card", "vq_authentication"}},
        {"0",
         3,
         [](ValueOperationDialog& d) { d.initButton.click(); },
         "This block stores the Key,can't initialize!",
         {"vq_card", "vq_authentication"}},
        {"0",
         3,
         [](ValueOperationDialog& d) { d.decrementButton.click(); },
         "This block stores the Key,can't decrement!",
         {"vq_card", "vq_authentication"}},
        {"0",
         3,
         [](ValueOperationDialog& d) { d.incrementButton.click(); },
         "This Block stores the Key,can't increment!",
         {"vq_card", "vq_authentication"}},
        {"1",
         1,
         [](ValueOperationDialog& d) { d.readButton.click(); },
         "Read Error!",
         {"vq_card", "vq_authentication", "vq_readval"}},
        {"1",
         1,
         [](ValueOperationDialog& d) { d.decrementButton.click(); },
         "Decrement Error!",
         {"vq_card", "vq_authentication", "vq_decrement"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        values([&k](ValueOperationDialog& d) {
            d.sectorEdit.setText(k.sector);
            d.relativeCombo.setCurrentIndex(k.relative);
            d.statusText.setText("before");
            vqemu::clearCallLog();
            k.press(d);
        });
        EXPECT_EQ(prompter.messages().back(), application(k.message));
        EXPECT_EQ(readerOperations(), k.operations);
    }
    vqemu::clearField();
    values([](ValueOperationDialog& d) {
        d.relativeCombo.setCurrentIndex(0);
        d.incrementButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), application("Find card Error!"));
}

TEST_F(ValueOperation, ChangedSectorKeepsTheAddressWorkedOutBefore) {
    values([](ValueOperationDialog& d) {
        d.sectorEdit.setText("2");
        d.relativeCombo.setCurrentIndex(1);
        d.initButton.click();
        d.sectorEdit.setText("3");
        d.statusText.setText("before");
        d.readButton.click();
        EXPECT_EQ(d.absoluteAddress(), 9);
        EXPECT_TRUE(d.statusText.text().isEmpty()) << "an error clears the status text";
    });
    EXPECT_EQ(prompter.messages().back(), application("Read Error!"));
    EXPECT_EQ(calls("vq_authentication").back().args.at(2), "3");
    EXPECT_EQ(calls("vq_readval").back().args.at(1), "9");
}

TEST_F(ValueOperation, AFieldThatIsNotANumberIsReportedAndTheActionGoesOn) {
    values([](ValueOperationDialog& d) {
        d.sectorEdit.setText("2");
        d.relativeCombo.setCurrentIndex(2);
        d.initEdit.setText("-7");
        d.readEdit.setText("x");
        d.decrementEdit.setText("3");
        d.initButton.click();
        EXPECT_EQ(d.initEdit.text(), "-7");
        EXPECT_EQ(d.readEdit.text(), "0") << "the faulty field shows its previous value";
        EXPECT_EQ(d.decrementEdit.text(), "0") << "and so do the fields after it";
    });
    EXPECT_EQ(prompter.messages().front(), application("请键入一个整数。"));
    EXPECT_EQ(valueOnCard(10), -7);
}

} // namespace
