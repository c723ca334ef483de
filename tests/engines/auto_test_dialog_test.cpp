/*
 * Tests of the automatic test dialog against the emulated vqemu reader. Each test opens the dialog
 * through the AutomaticTest command and presses Start, then calls tick() by hand to run one pass
 * per call. It then checks the dump list, the good and fault counters, and the reader calls that
 * the emulator logged. The AutoTest fixture tracks one card and can replace it, overwrite a
 * trailer's key A, and render a block as hex. Because call counts are read from the log, most
 * assertions on calls come after the dialog has closed.
 */
#include "app_fixture.h"
#include "engines/auto_test_dialog.h"
#include "keys/load_key_dialog.h"
#include "screen_reader.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

namespace c = session::command;
using engines::AutoTestDialog;
using vqemu::CardKind;

class AutoTest : public AppTest {
protected:
    void SetUp() override {
        openUsb();
        // Tests that never call useCard work on the first card the emulator reports, so SetUp must
        // run before any helper that reads card.
        card = vqemu::cardsInField().front();
    }

    // Runs the test dialog, started; handler plays the operator, then Exit.
    void autoTest(std::function<void(AutoTestDialog&)> handler) {
        // Start is clicked before the handler, so the handler sees a running timer, yet every pass
        // comes only from explicit tick() calls. After Exit the timer must be stopped, which each
        // test then checks implicitly.
        runDialog<AutoTestDialog>(c::AutomaticTest, [handler](AutoTestDialog& d) {
            d.startButton.click();
            handler(d);
            d.exitButton.click();
            EXPECT_FALSE(d.timerRunning());
        });
    }

    // Only this card in the field.
    void useCard(CardKind kind) {
        // Clearing first leaves the new card as the only one that can answer the dialog's card
        // request.
        vqemu::clearField();
        card = vqemu::placeCard(kind);
    }
    // Sector s of the card gets a key A the reader does not hold.
    void changeKeyA(int trailer,
                    std::initializer_list<std::uint8_t> key = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) {
        // The trailer block is read, its first six bytes are overwritten with key, and it is
        // written back, so access bits and key B keep their values. For example, trailer 4*5+3 =
        // 23 belongs to sector 5 of a card with four-block sectors.
        vqemu::Block block = *vqemu::cardBlock(card, trailer);
        std::copy(key.begin(), key.end(), block.begin());
        vqemu::setCardBlock(card, trailer, block);
    }

    static QStringList lines(const AutoTestDialog& d) {
        // Lines are collected in list order, so index i is the i-th line the pass appended.
        QStringList all;
        for (int i = 0; i < d.dumpList.count(); ++i)
            all << d.dumpList.item(i)->text();
        return all;
    }
    // Counts every logged call to one emulated operation, as long so it compares directly with the
    // integer expectations below.
    static long count(const std::string& operation) { return static_cast<long>(calls(operation).size()); }
    // The block read into a dump line, as hex digits.
    QString digitsOf(int block) const {
        // Each byte becomes two uppercase hex digits, for example 0x0A gives "0A", so a 16-byte
        // block gives the 32 digits a dump line carries after its label.
        QString digits;
        const vqemu::Block data = *vqemu::cardBlock(card, block);
        for (std::uint8_t byte : data)
            digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        return digits;
    }

    vqemu::CardId card = 0;
};

TEST_F(AutoTest, MifareOneCardIsReadWholeAndCountedEveryTick) {
    autoTest([this](AutoTestDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Automatic Test");
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_TRUE(d.timerRunning());
        EXPECT_FALSE(d.startButton.isEnabled());
        EXPECT_TRUE(d.keyARadio.isChecked());
        EXPECT_TRUE(d.keySetCombo.isEnabled());
        EXPECT_EQ(d.keySetCombo.currentText(), "第一套密码");

        d.tick();
        const QStringList dump = lines(d);
        // A MifareOne pass yields one line per block, 16 sectors of 4 blocks, each a two-digit
        // label with ": " plus 32 digits.
        ASSERT_EQ(dump.size(), 64);
        EXPECT_EQ(dump[0], "00: " + digitsOf(0));
        EXPECT_EQ(dump[7], "07: 000000000000FF0780695E2D9C417A0B") << "key A is never read back";
        EXPECT_EQ(dump[63].left(4), "63: ");
        EXPECT_TRUE(std::ranges::all_of(dump, [](const QString& line) { return line.size() == 4 + 32; }));
        // After a good pass the last line, 63, is the selected row.
        EXPECT_EQ(d.dumpList.currentRow(), 63);
        EXPECT_EQ(d.serialText.text(), "D43C518A");
        EXPECT_EQ(accessibleName(d.serialText), "D43C518A") << "a screen reader reads the serial";
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_EQ(d.goodEdit.text(), "1");
        // A zero counter shows as empty text rather than "0".
        EXPECT_EQ(d.faultEdit.text(), "");
        d.tick();
        EXPECT_EQ(d.goodEdit.text(), "2") << "a card left on the reader counts again";
    });
    // Per tick: the request that finds the card and one before each sector.
    EXPECT_EQ(count("vq_card"), 2 * 17);
    // One authentication per sector per tick, and 64 block reads per tick.
    EXPECT_EQ(count("vq_authentication"), 2 * 16);
    EXPECT_EQ(count("vq_read_hex"), 2 * 64);
    EXPECT_EQ(calls("vq_card").front().args.at(1), "1") << "all cards";
    EXPECT_EQ(calls("vq_authentication").back().args.at(1), "0") << "key A of the first set";
    EXPECT_EQ(calls("vq_authentication").back().args.at(2), "15");
    // The pass ends by halting the card, and with no option boxes checked it makes no beep,
    // display or mode call.
    EXPECT_EQ(operations().back(), "vq_halt");
    EXPECT_EQ(count("vq_beep") + count("vq_disp_str") + count("vq_ctl_mode"), 0);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(AutoTest, SectorPlanOfEachCardType) {
    struct Case {
        int setType;
        CardKind card;
        int lines;
        const char* first;
        const char* last; // label of the last line
        int digits;
        long requests;
        bool keySetChoice;
    };
    // S70 needs 1 + 40 card requests (32 small and 8 large sectors), Fm11rf32 needs 1 + 64.
    // Fm11rf32 labels start at three digits, and neither type offers a key set choice.
    const Case cases[] = {
        {c::SetMifareS70, CardKind::MifareS70, 256, "00: ", "255: ", 32, 41, false},
        {c::SetFm11rf32, CardKind::Fm11rf32, 256, "000: ", "255: ", 32, 65, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first);
        // The card type is set before the card is placed and the dialog opened, so the pass uses
        // that type's sector plan.
        frame->runCommand(k.setType);
        useCard(k.card);
        autoTest([&k](AutoTestDialog& d) {
            EXPECT_EQ(d.keySetCombo.isEnabled(), k.keySetChoice);
            d.tick();
            const QStringList dump = lines(d);
            ASSERT_EQ(dump.size(), k.lines);
            EXPECT_TRUE(dump.front().startsWith(k.first));
            EXPECT_TRUE(dump.back().startsWith(k.last));
            EXPECT_EQ(dump.back().size(), QString(k.last).size() + k.digits);
            EXPECT_EQ(d.goodEdit.text(), "1");
        });
        EXPECT_EQ(count("vq_card"), k.requests);
    }
}

TEST_F(AutoTest, S70LargeSectorsKeepTheirBlockNumbers) {
    frame->runCommand(c::SetMifareS70);
    useCard(CardKind::MifareS70);
    autoTest([](AutoTestDialog& d) {
        d.tick();
        const QStringList dump = lines(d);
        ASSERT_EQ(dump.size(), 256);
        // Blocks 0 to 127 form 32 four-block sectors and the rest form 16-block sectors, so block
        // 128 + 15 = 143 is the trailer of sector 32.
        EXPECT_TRUE(dump[127].startsWith("127: "));
        EXPECT_EQ(dump[143], "143: 000000000000FF0780695E2D9C417A0B") << "trailer of sector 32";
        EXPECT_EQ(d.dumpList.currentRow(), 255);
    });
    const auto auths = calls("vq_authentication");
    ASSERT_EQ(auths.size(), 40u);
    EXPECT_EQ(auths.back().args.at(2), "39");
}

TEST_F(AutoTest, Fm11rf32AuthenticatesWithTheSessionsKeyOfEachSector) {
    frame->runCommand(c::SetFm11rf32);
    // The modal dialog stores key A0A1A2A3A4A5 in the session for sector 9 through the
    // LoadDeviceKey command.
    prompter.queueModal<keys::LoadKeyDialog>([](keys::LoadKeyDialog& d) {
        d.keyEdit.setText("A0A1A2A3A4A5");
        d.keyList.item(9)->setSelected(true);
        d.modifyButton.click();
        d.downloadButton.click();
    });
    ASSERT_TRUE(frame->runCommand(c::LoadDeviceKey));
    ASSERT_EQ(session().sectorKeys.entry(9), "A0A1A2A3A4A5");
    useCard(CardKind::Fm11rf32);
    // Trailer 39 closes sector 9 (10 sectors of 4 blocks), so the card's key now matches only the
    // session key.
    changeKeyA(39);
    autoTest([](AutoTestDialog& d) {
        d.tick();
        EXPECT_EQ(lines(d).size(), 256);
        EXPECT_EQ(d.goodEdit.text(), "1");
        EXPECT_EQ(d.faultEdit.text(), "");
    });
    EXPECT_EQ(count("vq_authentication"), 0) << "no key stored in the reader is used";
    // Every one of the 64 sectors authenticates with a key passed in the call, addressed by its
    // trailer block: sector 9 by 39 and the last sector by 255.
    const auto auths = calls("vq_authentication_passaddr_hex");
    ASSERT_EQ(auths.size(), 64u);
    EXPECT_EQ(auths[9].args.at(2), "39") << "addressed by the sector's trailer";
    EXPECT_EQ(auths.back().args.at(2), "255");
}

TEST_F(AutoTest, AWrongKeyKeepsTheSectorsReadAndCountsAFault) {
    // With sector 5 locked, sectors 0 to 4 still give 20 lines (blocks 0 to 19) before the pass
    // stops.
    changeKeyA(4 * 5 + 3);
    autoTest([](AutoTestDialog& d) {
        d.tick();
        EXPECT_EQ(lines(d).size(), 20);
        EXPECT_TRUE(lines(d).back().startsWith("19: "));
        EXPECT_EQ(d.faultEdit.text(), "1");
        EXPECT_EQ(d.goodEdit.text(), "");
        d.tick();
        // The same failure counts again on each tick while the card stays.
        EXPECT_EQ(d.faultEdit.text(), "2");
        EXPECT_EQ(d.faultCount(), 2);
        EXPECT_EQ(d.goodCount(), 0);
    });
    EXPECT_EQ(operations().back(), "vq_halt");
}

TEST_F(AutoTest, AnotherCardTypeThatRefusesAuthenticationIsAFaultEveryTick) {
    frame->runCommand(c::SetUltralight);
    // An Ultralight card refuses authentication, so nothing is read or listed and each tick is a
    // fault.
    useCard(CardKind::Ultralight);
    autoTest([](AutoTestDialog& d) {
        d.tick();
        d.tick();
        EXPECT_EQ(d.faultEdit.text(), "2");
        EXPECT_EQ(d.dumpList.count(), 0);
    });
    EXPECT_EQ(count("vq_read_hex"), 0);
}

// The emulated reader has memory cards of sectors only, so the plan of the
// other types reads the blocks of sector 0 and then fails at address 4.
TEST_F(AutoTest, OtherCardTypesShowHalfABlockALine) {
    frame->runCommand(c::SetMifareLight);
    // Block 2 gets known bytes so the lines read at address 2 can be checked literally.
    vqemu::setCardBlock(
        card, 2,
        {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    autoTest([this](AutoTestDialog& d) {
        EXPECT_TRUE(d.keySetCombo.isEnabled());
        // Set index 2 makes the single authentication use mode "2" on sector 0.
        d.keySetCombo.setCurrentIndex(2);
        d.tick();
        EXPECT_EQ(lines(d), (QStringList{"00: " + digitsOf(0).left(8), "01: " + digitsOf(0).mid(8, 8),
                                         "02: 00112233", "03: 44556677"}));
        // A faulty pass leaves no row selected.
        EXPECT_EQ(d.dumpList.currentRow(), -1) << "no line is selected";
        EXPECT_EQ(d.faultEdit.text(), "1");
    });
    std::vector<std::string> addresses;
    for (const auto& call : calls("vq_read_hex"))
        addresses.push_back(call.args.at(1));
    EXPECT_EQ(addresses, (std::vector<std::string>{"0", "2", "4"}));
    const auto auths = calls("vq_authentication");
    ASSERT_EQ(auths.size(), 1u);
    EXPECT_EQ(auths[0].args.at(1), "2") << "key A of the third set";
    EXPECT_EQ(auths[0].args.at(2), "0");
    EXPECT_EQ(count("vq_card"), 2);
}

TEST_F(AutoTest, HaltModeCountsACardOncePerPresentation) {
    autoTest([this](AutoTestDialog& d) {
        // In halt mode the request asks for idle cards only, so the card halted at the end of a
        // pass is not found again until it is removed and a new card is placed.
        d.haltModeBox.click();
        d.tick();
        EXPECT_EQ(d.goodEdit.text(), "1");
        d.tick();
        d.tick();
        EXPECT_EQ(d.goodEdit.text(), "1") << "the halted card stays unseen";
        EXPECT_EQ(d.dumpList.count(), 0) << "the list is emptied all the same";
        vqemu::removeCard(card);
        card = vqemu::placeCard(CardKind::MifareOne);
        d.tick();
        EXPECT_EQ(d.goodEdit.text(), "2");
        EXPECT_EQ(d.dumpList.count(), 64);
    });
    for (const auto& call : calls("vq_card"))
        EXPECT_EQ(call.args.at(1), "0") << "idle cards only";
}

TEST_F(AutoTest, ACardTakenAwayMidPassIsAFault) {
    autoTest([this](AutoTestDialog& d) {
        // The card leaves the field after 40 of its operations, partway through the pass, so some
        // lines are listed and the pass counts as a fault.
        vqemu::leaveFieldAfter(card, 40);
        d.tick();
        EXPECT_GT(d.dumpList.count(), 0);
        EXPECT_LT(d.dumpList.count(), 64);
        EXPECT_EQ(d.faultEdit.text(), "1");
        EXPECT_EQ(d.goodEdit.text(), "");
        d.tick();
        // With no card present a tick clears the list but changes neither counter.
        EXPECT_EQ(d.dumpList.count(), 0) << "no card: nothing counted";
        EXPECT_EQ(d.faultEdit.text(), "1");
    });
}

TEST_F(AutoTest, KeyModeFollowsTheControlsAtEveryTick) {
    struct Case {
        bool keyB;
        int set;
        const char* mode;
    };
    // Expected modes follow the controls: key A of set n gives n and key B of set n gives 4 + n,
    // for example key B of set 1 gives "5".
    const Case cases[] = {{false, 0, "0"}, {true, 1, "5"}, {false, 2, "2"}, {true, 0, "4"}};
    autoTest([&cases](AutoTestDialog& d) {
        for (const Case& k : cases) {
            (k.keyB ? d.keyBRadio : d.keyARadio).click();
            d.keySetCombo.setCurrentIndex(k.set);
            // Clearing the log before each tick makes front() the first authentication of that
            // tick alone.
            vqemu::clearCallLog();
            d.tick();
            ASSERT_FALSE(calls("vq_authentication").empty());
            EXPECT_EQ(calls("vq_authentication").front().args.at(1), k.mode);
        }
    });
}

TEST_F(AutoTest, StopKeepsTheCountsAndStartResetsThem) {
    autoTest([this](AutoTestDialog& d) {
        d.tick();
        // Trailer 3 locks sector 0, so the second tick and every later tick fail.
        changeKeyA(3);
        d.tick();
        d.stopButton.click();
        EXPECT_FALSE(d.timerRunning());
        EXPECT_TRUE(d.startButton.isEnabled());
        EXPECT_EQ(d.goodEdit.text(), "1");
        EXPECT_EQ(d.faultEdit.text(), "1");
        // Start clears both counters to empty text, while Stop keeps them.
        d.startButton.click();
        EXPECT_TRUE(d.timerRunning());
        EXPECT_EQ(d.goodEdit.text(), "");
        EXPECT_EQ(d.faultEdit.text(), "");
        d.tick();
        EXPECT_EQ(d.faultEdit.text(), "1");
        EXPECT_EQ(d.goodEdit.text(), "");
    });
}

TEST_F(AutoTest, BeepAndCountShowAtTheEndOfAGoodCard) {
    autoTest([](AutoTestDialog& d) {
        d.countShowBox.click();
        // Checking the count display switches the reader's display mode at once with one call,
        // argument "0", before any tick.
        EXPECT_EQ(count("vq_ctl_mode"), 1) << "the display goes to the host at once";
        EXPECT_EQ(calls("vq_ctl_mode").at(0).args.at(1), "0");
        d.beepBox.click();
        d.tick();
        d.tick();
        // After each good card the reader beeps (argument "10") and shows the good count, here "2"
        // after two ticks.
        EXPECT_EQ(vqemu::readerState().displayText, "2");
        d.countShowBox.click();
        d.beepBox.click();
        // With both boxes unchecked the third tick neither beeps nor updates the display, so the
        // text stays "2".
        d.tick();
        EXPECT_EQ(vqemu::readerState().displayText, "2");
    });
    EXPECT_EQ(count("vq_ctl_mode"), 1) << "unchecking does nothing";
    EXPECT_EQ(count("vq_beep"), 2);
    EXPECT_EQ(calls("vq_beep").at(0).args.at(1), "10");
    EXPECT_EQ(count("vq_disp_str"), 2);
}

TEST_F(AutoTest, ClicksDuringAPassAreHandledAndANestedTickOnlyTakesTheOptions) {
    autoTest([](AutoTestDialog& d) {
        // Delivered at the first pump point, after block 0.
        QTimer::singleShot(0, &d, [&d] {
            d.haltModeBox.click();
            d.stopButton.click();
            d.tick();
        });
        d.tick();
        EXPECT_FALSE(d.timerRunning());
        EXPECT_EQ(lines(d).size(), 64) << "the pass runs to its end";
        EXPECT_EQ(d.goodEdit.text(), "1");
    });
    const auto requests = calls("vq_card");
    // 17 requests are the card request plus one per sector. Request 1, before sector 0, was
    // already sent without halt mode.
    ASSERT_EQ(requests.size(), 17u) << "the nested tick made no call";
    EXPECT_EQ(requests[1].args.at(1), "1");
    EXPECT_EQ(requests[2].args.at(1), "0") << "the options it took in apply from the next sector";
}

TEST_F(AutoTest, ChartsGoodAndFaultyCardsPerMinuteAndExportsThemAsCsv) {
    QTemporaryDir dir;
    const QString csv = QDir(dir.path()).filePath("results.csv");
    prompter.queueFile(csv);
    runDialog<AutoTestDialog>(c::AutomaticTest, [&](AutoTestDialog& d) {
        // Each look at the clock finds it 15 seconds on: a card takes 15 seconds.
        QDateTime clock(QDate(2026, 3, 1), QTime(9, 0));
        // Every call to now() moves the clock 15 seconds, so Start reads 9:00:15, each tick reads
        // 30 seconds later than the last, and each card lasts 15000 ms.
        d.now = [&clock] { return clock = clock.addSecs(15); };
        d.startButton.click(); // 9:00:15
        d.chartButton.click();
        engines::ResultsWindow* window = d.chart().window();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isHidden());
        EXPECT_EQ(ui::accessibilityGaps(*window), QStringList{});
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_EQ(window->summaryLabel.text(), "0 good, 0 faulty in 0 seconds");

        d.tick(); // good, 30 seconds in: minute 1
        d.tick(); // good, 60 seconds in: minute 2
        changeKeyA(23);
        d.tick();                                             // faulty (sector 5), 90 seconds in
        changeKeyA(23, {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B}); // the factory key again
        d.tick();                                             // good, 120 seconds in: minute 3
        window->refresh();                                    // rather than wait for the chart's next redraw
        // Per-minute points: the good cards fall in minutes 1, 2 and 3 and the faulty one in
        // minute 2, while each of the four cards adds one duration point.
        EXPECT_EQ(window->goodLine->points(), (QList<QPointF>{{1, 1}, {2, 1}, {3, 1}}));
        EXPECT_EQ(window->badLine->points(), (QList<QPointF>{{1, 0}, {2, 1}, {3, 0}}));
        EXPECT_EQ(window->durationLine->points(),
                  (QList<QPointF>{{1, 15000}, {2, 15000}, {3, 15000}, {4, 15000}}));
        EXPECT_EQ(window->summaryLabel.text(), "3 good, 1 faulty in 2 minutes");
        EXPECT_EQ(window->summaryLabel.accessibleName(), "3 good, 1 faulty in 2 minutes");
        EXPECT_EQ(ui::accessibilityGaps(*window), QStringList{});

        window->exportButton.click();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // CSV rows hold cumulative counts per card and the elapsed seconds from Start. The final
        // newline yields the trailing empty string.
        EXPECT_EQ(QString::fromLatin1(file.readAll()).split(u'\n'),
                  (QStringList{
                      "time,elapsed_s,good,faulty,duration_ms", "2026-03-01T09:00:45.000,30.000,1,0,15000",
                      "2026-03-01T09:01:15.000,60.000,2,0,15000", "2026-03-01T09:01:45.000,90.000,2,1,15000",
                      "2026-03-01T09:02:15.000,120.000,3,1,15000", ""}));

        // A new start charts a new test.
        d.stopButton.click();
        d.startButton.click();
        // A fresh Start empties the chart series and resets the summary, and Exit hides the chart
        // window.
        EXPECT_EQ(window->goodLine->count() + window->durationLine->count(), 0);
        EXPECT_EQ(window->summaryLabel.text(), "0 good, 0 faulty in 0 seconds");
        d.exitButton.click();
        EXPECT_TRUE(window->isHidden()) << "the chart goes with its test";
    });
}

} // namespace
