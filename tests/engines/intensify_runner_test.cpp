/*
 * Checks how the Intensify Test dialog runs its script on the emulated reader. Test starts a run,
 * and each tick() performs one whole pass, appending result lines that map back to script steps.
 * The ceaseless box decides whether the steps after a failure still run, and the continuous box
 * decides whether passes repeat. Single steps are also run through runStep on the fixture's reader
 * without the dialog, and the last test follows passes into the chart window through an injected
 * clock.
 */
#include "engines/step_runner.h"
#include "intensify_fixture.h"

#include "engines/results_window.h"

#include <QTest>

namespace {

using engines::IntensifyTestDialog;
using engines::OperationKind;
using engines::ScriptOperation;

using Runner = IntensifyTest;

// With an empty script a pass still halts the card once, adds no line, ends the run and enables
// Test again.
TEST_F(Runner, AnEmptyScriptHaltsOnceAndEnds) {
    intensify([](IntensifyTestDialog& d) {
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_EQ(d.operationList.count(), 10);
        EXPECT_EQ(d.operationList.item(9)->text(), "9.Test SAM");
        d.testButton.click();
        EXPECT_TRUE(d.running());
        EXPECT_FALSE(d.testButton.isEnabled());
        d.tick();
        EXPECT_FALSE(d.running());
        EXPECT_TRUE(d.testButton.isEnabled());
        EXPECT_EQ(d.resultList.count(), 0);
    });
    EXPECT_EQ(operations(), std::vector<std::string>{"vq_halt"});
}

// One pass of find, authenticate and read: whether a card is present, whether the run goes on
// after a failure, the expected lines, and whether the pass ends with a halt.
struct PassCase {
    const char* what;
    bool card;
    bool ceaseless;
    QStringList lines;
    bool halted;
};

TEST_F(Runner, FindAuthenticateRead) {
    // A freshly placed card reads back zeros in block 4, shown as 32 hex digits.
    const QString block4 = QString(32, u'0');
    const PassCase cases[] = {
        {"good card",
         true,
         false,
         {"vq_card OK!", "vq_authentication OK!", "vq_read_hex OK!" + block4},
         true},
        {"no card", false, false, {"Can't find card!"}, false},
        {"no card, ceaseless",
         false,
         true,
         {"Can't find card!", "vq_authentication Error!", "vq_read_hex Error!"},
         true},
    };
    for (const PassCase& k : cases) {
        SCOPED_TRACE(k.what);
        vqemu::clearField();
        if (k.card) vqemu::placeCard(vqemu::CardKind::MifareOne);
        intensify([this, &k](IntensifyTestDialog& d) {
            // Operation 1 opens no dialog; the key dialog answers for operation 2 with sector 1,
            // and the block dialog answers for operation 3 with block 4.
            prompter.queueModal<engines::KeyParamDialog>([](engines::KeyParamDialog& p) {
                p.sectorEdit.setText("1");
                p.okButton.click();
            });
            prompter.queueModal<engines::BlockParamDialog>([](engines::BlockParamDialog& p) {
                p.blockEdit.setText("4");
                p.okButton.click();
            });
            addOperation(d, 1);
            addOperation(d, 2);
            addOperation(d, 3);
            d.ceaselessBox.setChecked(k.ceaseless);
            vqemu::clearCallLog();
            d.testButton.click();
            d.tick();
            EXPECT_EQ(results(d), k.lines);
            EXPECT_FALSE(d.running());
            EXPECT_TRUE(d.testButton.isEnabled());
        });
        // Without ceaseless, a failed find ends the pass at once with no halt; with it, the later
        // steps fail too and the pass ends with a halt.
        EXPECT_EQ(calls("vq_halt").size(), k.halted ? 1u : 0u);
    }
}

// Fifty find steps with no card fail every time. Sixty-one passes keep all 61 × 50 = 3050 lines;
// the 62nd pass empties the list before it runs, leaving just its own 50 lines, each mapped to a
// step.
TEST_F(Runner, ContinuousPassesEmptyTheListPastItsLimit) {
    vqemu::clearField();
    intensify([this](IntensifyTestDialog& d) {
        for (int i = 0; i < 50; ++i)
            addOperation(d, 1); // no card: a failure each
        d.ceaselessBox.setChecked(true);
        d.continuousBox.setChecked(true);
        d.testButton.click();
        for (int pass = 0; pass < 61; ++pass)
            d.tick();
        EXPECT_TRUE(d.running());
        EXPECT_EQ(d.resultList.count(), 3050);
        d.tick();
        EXPECT_EQ(d.resultList.count(), 50) << "emptied before the pass";
        EXPECT_EQ(d.resultSteps().size(), 50u);
        d.stopButton.click();
        EXPECT_FALSE(d.running());
    });
}

TEST_F(Runner, StepsAndTheirLines) {
    struct Case {
        ScriptOperation op;
        QStringList lines;
        bool failed;
    };
    // Each case gives a step's lines and its failed flag. Load-key mode 4 succeeds and mode 3 does
    // not. The modify-key trailer here is rejected before any write, so the block 5 write is the
    // only one that reaches the reader. Misspelt lines are matched exactly as the steps produce
    // them.
    const Case cases[] = {
        {ScriptOperation::loadKey(4, 1, "5E2D9C417A0B"), {"vq_load_key_hex OK!"}, false},
        {ScriptOperation::loadKey(3, 1, "5E2D9C417A0B"), {"vq_load_key_hex Error!"}, true},
        {ScriptOperation::plain(OperationKind::TestBeep), {"vq_beep OK!"}, false},
        {ScriptOperation::plain(OperationKind::TestE2), {"Operation on E2 success!"}, false},
        {ScriptOperation::write(5, "00112233445566778899AABBCCDDEEFF"), {"vq_write_hex Error!"}, true},
        {ScriptOperation::modifyKey(2, "5E2D9C417A0BFF0781695E2D9C417A0B"), {"Midify Key Error!"}, true},
        {ScriptOperation{42, 0xFF, 0xFF, 0xFF, {}}, {"Unkownn Operation"}, false},
    };
    intensify([this, &cases](IntensifyTestDialog&) {
        for (const Case& c : cases) {
            const auto outcome = engines::runStep(reader(), c.op, {});
            QStringList lines;
            for (const auto& l : outcome.lines)
                lines << QString::fromStdString(l);
            EXPECT_EQ(lines, c.lines) << c.op.description();
            EXPECT_EQ(outcome.failed, c.failed) << c.op.description();
        }
    });
    EXPECT_TRUE(calls("vq_write_hex").size() == 1u) << "a malformed trailer never reaches the card";
    EXPECT_EQ(vqemu::readerState().beeps.back(), 20);
}

TEST_F(Runner, StepsOutsideTheCardNeverReachTheReader) {
    // Sector 40's trailer would be block 271, which a byte holds as 15: sector 3's trailer.
    const std::string trailer = "5E2D9C417A0BFF0780695E2D9C417A0B";
    struct Case {
        ScriptOperation op;
        const char* line;
    };
    // Sectors 40 and 255 lie past the last sector, 39, and load-key mode 7, authentication mode 3
    // and 0xFF are refused as well; none of these calls the reader.
    const Case cases[] = {
        {ScriptOperation::modifyKey(40, trailer), "Midify Key Error!"},
        {ScriptOperation::modifyKey(255, trailer), "Midify Key Error!"},
        {ScriptOperation::loadKey(0, 40, "5E2D9C417A0B"), "vq_load_key_hex Error!"},
        {ScriptOperation::loadKey(7, 1, "5E2D9C417A0B"), "vq_load_key_hex Error!"},
        {ScriptOperation::authentication(0, 40), "vq_authentication Error!"},
        {ScriptOperation::authentication(3, 1), "vq_authentication Error!"},
        {ScriptOperation::authentication(0xFF, 0xFF), "vq_authentication Error!"},
    };
    vqemu::clearCallLog();
    for (const Case& c : cases) {
        const auto outcome = engines::runStep(reader(), c.op, {});
        EXPECT_TRUE(outcome.failed) << c.op.description();
        EXPECT_EQ(outcome.lines, std::vector<std::string>{c.line}) << c.op.description();
    }
    EXPECT_EQ(operations(), std::vector<std::string>{});
    // The last sector is still in range.
    EXPECT_FALSE(engines::runStep(reader(), ScriptOperation::authentication(4, 39), {}).lines.empty());
    EXPECT_EQ(calls("vq_authentication").size(), 1u);
}

TEST_F(Runner, ModifyKeyWritesTheSectorsTrailer) {
    // The numbers fit 4 blocks per sector below sector 32 and 16 blocks from 32 on: 4 × 2 + 3 =
    // 11, 128 + 16 × 1 + 15 = 159, 128 + 16 × 7 + 15 = 255.
    EXPECT_EQ(engines::modifiedTrailer(2), 11);
    EXPECT_EQ(engines::modifiedTrailer(33), 159);
    EXPECT_EQ(engines::modifiedTrailer(39), 255);
    const std::string trailer = "5E2D9C417A0BFF0780695E2D9C417A0B";
    // The write goes to block 159, the trailer computed for sector 33.
    engines::runStep(reader(), ScriptOperation::modifyKey(33, trailer), {});
    EXPECT_EQ(calls("vq_write_hex").back().args.at(1), "159");
}

TEST_F(Runner, TimeShowOnASunday) {
    intensify([](IntensifyTestDialog& d) {
        // Injecting now fixes the time the step writes; the step also sets the control mode once,
        // with argument 1.
        d.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); };
        addOperation(d, 8);
        d.testButton.click();
        d.tick();
        EXPECT_EQ(results(d), QStringList{"vq_settimehex OK!"});
    });
    EXPECT_EQ(vqemu::readerState().clock, "26001213102030");
    ASSERT_EQ(calls("vq_ctl_mode").size(), 1u);
    EXPECT_EQ(calls("vq_ctl_mode")[0].args.at(1), "1");
}

// Each result line records its step index, so choosing a line selects the matching script row.
TEST_F(Runner, SelectingAResultSelectsItsStep) {
    intensify([](IntensifyTestDialog& d) {
        addOperation(d, 6);
        addOperation(d, 1);
        addOperation(d, 6);
        d.testButton.click();
        d.tick();
        ASSERT_EQ(d.resultList.count(), 3);
        EXPECT_EQ(d.resultSteps(), (std::vector<int>{0, 1, 2}));
        d.resultList.setCurrentRow(1);
        EXPECT_EQ(d.scriptList.currentRow(), 1);
        d.resultList.setCurrentRow(0);
        EXPECT_EQ(d.scriptList.currentRow(), 0);
    });
}

TEST_F(Runner, DoubleClickAsksBeforeClearingTheResults) {
    // The first confirmation is answered Cancel and keeps the lines; the second clears them. Both
    // times the same windowed warning is asked.
    prompter.queueAnswer(ui::Answer::Cancel);
    intensify([](IntensifyTestDialog& d) {
        addOperation(d, 6);
        d.testButton.click();
        d.tick();
        emit d.resultList.itemDoubleClicked(d.resultList.item(0));
        EXPECT_EQ(d.resultList.count(), 1);
        emit d.resultList.itemDoubleClicked(d.resultList.item(0));
        EXPECT_EQ(d.resultList.count(), 0);
    });
    const ui::Message question{ui::BoxKind::Window, "Warning", ui::Icon::Exclamation,
                               "Sure to clear the ListBox of the result?", ui::Buttons::OkCancel};
    EXPECT_EQ(prompter.messages(), (std::vector<ui::Message>{question, question}));
}

TEST_F(Runner, SamStepShowsTheAnswerToReset) {
    // Seat 0x0C holds a card whose answer to reset the step prints as a second line, in hex; with
    // the seat emptied, the step gives one error line.
    vqemu::setSeatCard(0x0C, {0x3B, 0x66, 0x00, 0x00, 'S', 'A', 'M', '0', '2', '6'});
    intensify([](IntensifyTestDialog& d) {
        addOperation(d, 9);
        addOperation(d, 6);
        d.testButton.click();
        d.tick();
        EXPECT_EQ(results(d),
                  (QStringList{"vq_cpureset_hex OK,Data is:", "3B66000053414D303236", "vq_beep OK!"}));
        // Either line of the step selects it.
        d.resultList.setCurrentRow(2);
        d.resultList.setCurrentRow(1);
        EXPECT_EQ(d.scriptList.currentRow(), 0);
        vqemu::setSeatCard(0x0C, {});
        d.testButton.click();
        d.tick();
        EXPECT_EQ(results(d), QStringList{"vq_cpureset_hex Error!"});
    });
}

// Each call to now() moves the clock 10 seconds, so every pass lasts 10000 ms. Minute 1 holds one
// good and one failed pass of three steps each, and minute 2 one good pass; the passed and failed
// lines chart these per minute, while the duration line has one point per pass.
TEST_F(Runner, ChartsStepsPassedAndFailedPerMinuteAndTheTimeOfEachPass) {
    intensify([this](IntensifyTestDialog& d) {
        prompter.queueModal<engines::KeyParamDialog>([](engines::KeyParamDialog& p) { p.okButton.click(); });
        prompter.queueModal<engines::BlockParamDialog>(
            [](engines::BlockParamDialog& p) { p.okButton.click(); });
        addOperation(d, 1);
        addOperation(d, 2);
        addOperation(d, 3);
        d.ceaselessBox.setChecked(true);
        // Each look at the clock finds it 10 seconds on.
        QDateTime clock(QDate(2026, 3, 1), QTime(9, 0));
        d.now = [&clock] { return clock = clock.addSecs(10); };
        d.chartButton.click();
        engines::ResultsWindow* window = d.chart().window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.testButton.click(); // 9:00:10
        d.tick();             // three steps passed, 20 seconds in
        vqemu::clearField();
        d.tick(); // no card: three failed, 40 seconds in
        vqemu::placeCard(vqemu::CardKind::MifareOne);
        d.tick(); // minute 2
        // Passes that come faster than the chart redraws show with its next redraw.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->summaryLabel.text() == "6 steps passed, 3 failed in 1 minute"; }, 2000));
        // Once redrawn, the points are exact: x is the minute for the counts and the pass number
        // for the durations.
        EXPECT_EQ(window->goodLine->points(), (QList<QPointF>{{1, 3}, {2, 3}}));
        EXPECT_EQ(window->badLine->points(), (QList<QPointF>{{1, 3}, {2, 0}}));
        EXPECT_EQ(window->durationLine->points(), (QList<QPointF>{{1, 10000}, {2, 10000}, {3, 10000}}));
        EXPECT_EQ(window->summaryLabel.text(), "6 steps passed, 3 failed in 1 minute");
        EXPECT_EQ(d.chart().series().csv("passed", "failed").split('\n').front(),
                  "time,elapsed_s,passed,failed,duration_ms");
        EXPECT_EQ(ui::accessibilityGaps(*window), QStringList{});
    });
}

} // namespace
