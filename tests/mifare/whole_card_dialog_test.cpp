#include "cardrules/block_rules.h"
#include "mifare/whole_card_dialog.h"
#include "mifare_fixture.h"
#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

namespace c = session::command;
using mifare::WholeCardDialog;

class WholeCard : public MifareTest {
protected:
    void tool(std::function<void(WholeCardDialog&)> handler) {
        runDialog<WholeCardDialog>(c::M1ReadAndWrite, [handler](WholeCardDialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
    static std::vector<int> filledLists(const WholeCardDialog& d) {
        std::vector<int> filled;
        for (int s = 0; s < WholeCardDialog::kSectors; ++s)
            if (d.lists[s]->count() > 0) filled.push_back(s);
        return filled;
    }
    static long count(const std::vector<std::string>& names, const std::string& name) {
        return std::count(names.begin(), names.end(), name);
    }
    vqemu::Block block(int n) const { return *vqemu::cardBlock(card, n); }
    // What the operator sees each time the bar moves: "5 of 16 sectors", and
    // whether every button of the dialog is refused meanwhile.
    struct BarStep {
        int done;
        QString text;
        bool buttonsOff;
        bool operator==(const BarStep&) const = default;
    };
    static std::vector<BarStep> watchBar(WholeCardDialog& d) {
        std::vector<BarStep> steps;
        const auto connection = QObject::connect(&d.passBar, &QProgressBar::valueChanged, [&](int value) {
            const auto buttons = d.findChildren<QAbstractButton*>();
            steps.push_back({value, d.passBar.text(),
                             std::ranges::none_of(buttons, [](auto* b) { return b->isEnabled(); })});
        });
        d.readButton.click();
        QObject::disconnect(connection);
        return steps;
    }
    static std::vector<BarStep> allOf(int total) {
        std::vector<BarStep> steps;
        for (int done = 0; done <= total; ++done)
            steps.push_back({done, QStringLiteral("%1 of %2 sectors").arg(done).arg(total), true});
        return steps;
    }
    // Sector s of the card gets key A that the reader does not hold.
    void changeKeyA(int sector) {
        vqemu::Block trailer = block(4 * sector + 3);
        trailer[0] ^= 0xFF;
        vqemu::setCardBlock(card, 4 * sector + 3, trailer);
    }
};

TEST_F(WholeCard, ReadsTheTickedSectorsInOnePass) {
    tool([](WholeCardDialog& d) {
        EXPECT_EQ(d.windowTitle(), "M1 Read and Write");
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_TRUE(d.zeroRadio.isChecked());
        d.sectorBoxes[2]->setChecked(true);
        d.sectorBoxes[5]->setChecked(true);
        d.readButton.click();
        EXPECT_EQ(filledLists(d), (std::vector<int>{2, 5}));
        EXPECT_EQ(d.lists[2]->count(), 4);
        EXPECT_EQ(d.lists[5]->item(3)->text(), "000000000000FF0780695E2D9C417A0B");
    });
    const auto names = readerOperations();
    EXPECT_EQ(count(names, "vq_card"), 16);
    EXPECT_EQ(count(names, "vq_authentication"), 2);
    EXPECT_EQ(count(names, "vq_read_hex"), 8);
    EXPECT_EQ(calls("vq_read_hex").front().args.at(1), "8");
    EXPECT_EQ(calls("vq_read_hex").back().args.at(1), "23");
    EXPECT_EQ(vqemu::readerState().beeps, std::vector<std::uint16_t>(2, 10))
        << "the port's beep and this one";
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(WholeCard, AWrongKeyIsReportedAndTheOtherSectorsAreRead) {
    changeKeyA(5);
    tool([](WholeCardDialog& d) {
        d.allButton.click();
        d.readButton.click();
        EXPECT_EQ(filledLists(d).size(), 15u);
        EXPECT_EQ(d.lists[5]->count(), 0);
        d.noneButton.click();
        d.readButton.click();
        EXPECT_TRUE(filledLists(d).empty());
    });
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{application("Verify Key of Sector5 Error"),
                                                             application("Please select sector!")}));
    EXPECT_EQ(vqemu::readerState().beeps.size(), 2u);
}

TEST_F(WholeCard, ACardLeavingMidPassEndsIt) {
    tool([this](WholeCardDialog& d) {
        d.allButton.click();
        vqemu::leaveFieldAfter(card, 10);
        d.readButton.click();
        EXPECT_FALSE(filledLists(d).empty());
        EXPECT_LT(filledLists(d).size(), 16u);
    });
    const QString last = prompter.messageTexts().last();
    EXPECT_TRUE(last == "Find card Error!" || last.startsWith("Read Block")) << last.toStdString();
    EXPECT_EQ(vqemu::readerState().beeps.size(), 1u) << "no beep after a pass that ended early";
}

TEST_F(WholeCard, WriteAsksBeforeATrailerAndRefreshesTheList) {
    tool([](WholeCardDialog& d) {
        d.writeButton.click(); // nothing chosen yet
        d.sectorBoxes[7]->setChecked(true);
        d.readButton.click();
        d.lists[7]->item(3)->setSelected(true);
        EXPECT_EQ(d.dataEdit.text(), "000000000000FF0780695E2D9C417A0B");
        EXPECT_EQ(d.chosenSector(), 7);
        d.dataEdit.setText("5E2D9C417A0B7F0788695E2D9C417A0B");
        d.writeButton.click();
        EXPECT_EQ(d.lists[7]->count(), 4);
        EXPECT_TRUE(d.lists[7]->selectedItems().isEmpty());
        d.dataEdit.setText("5E2D9C417A0B");
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{application("Please select the block to write!"),
                                        {ui::BoxKind::Window, "Warning", ui::Icon::Exclamation,
                                         "The Block that you want to write stores the Key,sure to write?",
                                         ui::Buttons::OkCancel},
                                        application("Length must be 32!")}));
    EXPECT_EQ(block(31)[6], 0x7F);
    EXPECT_EQ(calls("vq_write_hex").at(0).args.at(1), "31");
}

TEST_F(WholeCard, SelectingARowMovesTheChoiceToItsList) {
    tool([](WholeCardDialog& d) {
        d.allButton.click();
        d.readButton.click();
        d.lists[2]->item(1)->setSelected(true);
        d.lists[9]->item(0)->setSelected(true);
        EXPECT_TRUE(d.lists[2]->selectedItems().isEmpty());
        EXPECT_EQ(d.chosenSector(), 9);
    });
}

TEST_F(WholeCard, MalformedTrailerIsRefusedBeforeAnyCall) {
    const vqemu::Block before = block(7);
    tool([](WholeCardDialog& d) {
        d.sectorBoxes[1]->setChecked(true);
        d.readButton.click();
        d.lists[1]->item(3)->setSelected(true);
        d.dataEdit.setText("5E2D9C417A0BFF0781695E2D9C417A0B");
        vqemu::clearCallLog();
        d.writeButton.click();
    });
    EXPECT_EQ(prompter.messages().back().text, cardrules::malformedAccessBitsMessage());
    EXPECT_TRUE(readerOperations().empty());
    EXPECT_EQ(block(7), before);
}

// Read-only data whose access bits no key may change again: asked once more
// after the Part's own question, and nothing is written unless confirmed.
TEST_F(WholeCard, ATrailerThatFreezesItsSectorIsAskedForOnceMore) {
    const QString frozen = "5E2D9C417A0B07878F695E2D9C417A0B";
    const vqemu::Block before = block(7);
    for (const ui::Answer last : {ui::Answer::Cancel, ui::Answer::Ok}) {
        prompter.queueAnswer(ui::Answer::Ok);
        prompter.queueAnswer(last);
        tool([&](WholeCardDialog& d) {
            d.sectorBoxes[1]->setChecked(true);
            d.readButton.click();
            d.lists[1]->item(3)->setSelected(true);
            d.dataEdit.setText(frozen);
            d.writeButton.click();
        });
        EXPECT_EQ(prompter.messages().back().text,
                  cardrules::freezesSectorMessage() + QStringLiteral(" Write it all the same?"));
        if (last == ui::Answer::Cancel) {
            EXPECT_EQ(block(7), before);
        }
    }
    EXPECT_EQ(block(7)[6], 0x07);
    EXPECT_EQ(block(7)[7], 0x87);
    EXPECT_EQ(block(7)[8], 0x8F);
}

TEST_F(WholeCard, ClearWritesOnlyDataBlocks) {
    const vqemu::Block block0 = block(0), block3 = block(3), block7 = block(7);
    tool([](WholeCardDialog& d) {
        d.ffRadio.setChecked(true);
        d.sectorBoxes[0]->setChecked(true);
        d.sectorBoxes[1]->setChecked(true);
        d.clearButton.click();
        EXPECT_EQ(filledLists(d), (std::vector<int>{0, 1}));
        EXPECT_EQ(d.lists[1]->item(0)->text(), QString(32, u'F'));
    });
    vqemu::Block ff;
    ff.fill(0xFF);
    for (int n : {1, 2, 4, 5, 6})
        EXPECT_EQ(block(n), ff) << n;
    EXPECT_EQ(block(0), block0);
    EXPECT_EQ(block(3), block3);
    EXPECT_EQ(block(7), block7);
    EXPECT_EQ(block(8), vqemu::Block{});
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{application("Clear card Success!")});
    EXPECT_EQ(vqemu::readerState().beeps.size(), 2u);
}

TEST_F(WholeCard, ClearWithoutSectorZeroLeavesItsList) {
    changeKeyA(3);
    tool([](WholeCardDialog& d) {
        d.allButton.click();
        d.readButton.click();
        d.sectorBoxes[0]->setChecked(false);
        d.clearButton.click();
        EXPECT_EQ(d.lists[0]->count(), 4) << "list 0 keeps what it showed";
        EXPECT_EQ(d.lists[3]->count(), 0);
    });
    EXPECT_EQ(prompter.messageTexts(), (QStringList{"Verify Key of Sector3 Error",
                                                    "Verify Key of Sector3 Error!", "Clear card Success!"}));
    EXPECT_EQ(block(1), vqemu::Block{}) << "sector 0 not ticked: not written";
}

TEST_F(WholeCard, PassesShowEachSectorAndRefuseASecondAction) {
    tool([](WholeCardDialog& d) {
        bool closed = false;
        QObject::connect(&d, &QDialog::rejected, [&] { closed = true; });
        bool live = false; // the event loop runs mid-pass: the window repaints
        QTimer::singleShot(0, &d, [&] { live = true; });
        // Mid-pass the operator clicks Clear and Write and presses Escape.
        QObject::connect(&d.passBar, &QProgressBar::valueChanged, [&](int value) {
            if (value != 8) return;
            d.clearButton.click();
            d.writeButton.click();
            d.reject();
        });
        d.allButton.click();
        EXPECT_TRUE(d.passBar.isHidden());
        EXPECT_EQ(watchBar(d), allOf(16));
        EXPECT_TRUE(live);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(d.passBar.isHidden()) << "only while a pass runs";
        EXPECT_TRUE(d.readButton.isEnabled() && d.clearButton.isEnabled() && d.exitButton.isEnabled() &&
                    d.sectorBoxes[15]->isEnabled());
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
    });
    const auto names = readerOperations();
    EXPECT_EQ(count(names, "vq_card"), 16) << "one Read, nothing of Clear or Write";
    EXPECT_EQ(count(names, "vq_read_hex"), 64);
    EXPECT_EQ(count(names, "vq_write") + count(names, "vq_write_hex"), 0);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(WholeCard, ClearAndWriteShowTheirSectorsToo) {
    tool([](WholeCardDialog& d) {
        d.sectorBoxes[4]->setChecked(true);
        std::vector<int> cleared;
        const auto connection = QObject::connect(&d.passBar, &QProgressBar::valueChanged,
                                                 [&](int value) { cleared.push_back(value); });
        d.clearButton.click();
        QObject::disconnect(connection);
        std::vector<int> steps(17); // 0 to 16 sectors done
        std::iota(steps.begin(), steps.end(), 0);
        EXPECT_EQ(cleared, steps) << "every sector of the pass, ticked or not";

        d.lists[4]->setCurrentRow(1);
        QString written;
        QObject::connect(&d.passBar, &QProgressBar::valueChanged, [&] { written = d.passBar.text(); });
        d.writeButton.click();
        EXPECT_EQ(written, "1 of 1 sectors");
        EXPECT_TRUE(d.writeButton.isEnabled());
    });
    EXPECT_EQ(prompter.messageTexts(), QStringList{"Clear card Success!"});
}

} // namespace
