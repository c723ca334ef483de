/*
 * Drives the card-clearing dialog against the emulated reader, then checks the card's blocks and
 * the reader call log. Each test starts with a connected reader and one patterned M1 card, and
 * runs the dialog through tool(), which presses Clear so polling starts, hands the dialog to the
 * test body, and presses Exit. The body drives polling by calling tick() itself, one poll per
 * call. The helpers predict which blocks the tool writes and in what order, so results compare as
 * exact ordered lists.
 */
#include "app_fixture.h"
#include "common/sector_layout.h"
#include "engines/clear_card_dialog.h"
#include "screen_reader.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

namespace {

namespace c = session::command;
using engines::ClearCardDialog;
using vqemu::CardKind;

// Neither 0x00 nor 0xFF, so a block still holding it was written by neither fill choice.
constexpr std::uint8_t kPattern = 0xA5;

class ClearCard : public AppTest {
protected:
    void SetUp() override {
        openUsb();
        card = presentPatterned(CardKind::MifareOne);
    }

    // Runs the tool, polling; handler plays the operator, then Exit.
    void tool(std::function<void(ClearCardDialog&)> handler) {
        // Clear is pressed before the body, so the body meets a dialog that is already polling;
        // after Exit the poll timer must have stopped.
        runDialog<ClearCardDialog>(c::ClearingTool, [handler](ClearCardDialog& d) {
            d.clearButton.click();
            handler(d);
            d.exitButton.click();
            EXPECT_FALSE(d.timerRunning());
        });
    }

    // The only card in the field: every block but block 0 and the trailers
    // holds the pattern, so that each write shows.
    static vqemu::CardId presentPatterned(CardKind kind) {
        // Clearing the field first leaves the new card as the only one, so tests and loop cases
        // that call this again work on a fresh card.
        vqemu::clearField();
        const vqemu::CardId fresh = vqemu::placeCard(kind);
        const auto layout = common::SectorLayout::of(kind);
        vqemu::Block data;
        data.fill(kPattern);
        // Block 0 and the trailers keep what the emulator placed, so the transport key in each
        // trailer stays valid and these blocks can later be checked as untouched.
        for (int b = 1; b < layout.blockCount(); ++b)
            if (!layout.isTrailer(b)) vqemu::setCardBlock(fresh, b, data);
        return fresh;
    }
    // Key A of the sector's trailer no longer the transport key.
    void changeKeyA(int sector) {
        // Assumes four blocks per sector, as on M1: sector 4 gives block 19.
        const int trailer = 4 * sector + 3;
        vqemu::Block block = *vqemu::cardBlock(card, trailer);
        // Inverting the first byte of key A is enough to make authentication with the transport
        // key fail, for this sector only.
        block[0] ^= 0xFF;
        vqemu::setCardBlock(card, trailer, block);
    }
    // The blocks that hold the byte in every position.
    std::vector<int> blocksFilledWith(std::uint8_t byte) const {
        std::vector<int> found;
        // Scans in ascending block order, including block 0 and the trailers, so the result
        // compares directly with dataBlocksBefore.
        for (int b = 0; b < vqemu::cardBlockCount(card); ++b) {
            const vqemu::Block block = *vqemu::cardBlock(card, b);
            if (std::ranges::all_of(block, [byte](std::uint8_t x) { return x == byte; })) found.push_back(b);
        }
        return found;
    }
    static std::vector<int> writtenBlocks() {
        std::vector<int> blocks;
        // The second argument of each logged write is the block number; call order is kept, so
        // comparisons also check the order of the writes.
        for (const auto& call : calls("vq_write"))
            blocks.push_back(std::stoi(call.args.at(1)));
        return blocks;
    }
    // The data blocks of the first sectors, as the tool writes them.
    static std::vector<int> dataBlocksBefore(int sector) {
        // Sector 0 gives only blocks 1 and 2; each later sector s gives 4s to 4s+2. For 16 sectors
        // that is 2 + 15 × 3 = 47 blocks ending at 62; for 4 sectors it is 1, 2, 4, 5, 6, 8, 9,
        // 10, 12, 13, 14.
        std::vector<int> blocks{1, 2};
        for (int s = 1; s < sector; ++s)
            for (int k = 0; k < 3; ++k)
                blocks.push_back(4 * s + k);
        return blocks;
    }

    // Id of the card in the field; reassigned whenever a test presents a new one, so the helpers
    // read the right card.
    vqemu::CardId card = 0;
};

// A single tick with the default choices, zero fill and M1, clears the whole card; block 0 and the
// trailer of sector 1 are captured to show they stay unwritten.
TEST_F(ClearCard, ClearsTheDataBlocksOfAnM1CardWithTheTransportKey) {
    const vqemu::Block block0 = *vqemu::cardBlock(card, 0);
    const vqemu::Block trailer = *vqemu::cardBlock(card, 7);
    tool([](ClearCardDialog& d) {
        EXPECT_EQ(d.windowTitle(), "清卡工具");
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        EXPECT_TRUE(d.zeroRadio.isChecked());
        EXPECT_TRUE(d.m1Radio.isChecked());
        EXPECT_TRUE(d.timerRunning());
        EXPECT_FALSE(d.clearButton.isEnabled());
        EXPECT_TRUE(d.stopButton.isEnabled());
        EXPECT_EQ(d.statusText.text(), "开始寻卡，请将卡放在读写器上。");
        d.tick();
        EXPECT_EQ(d.statusText.text(), "清M1卡成功");
    });
    EXPECT_EQ(writtenBlocks(), dataBlocksBefore(16));
    EXPECT_EQ(writtenBlocks().size(), 47u);
    // Exact equality also shows that neither block 0 nor any trailer ended up zero-filled.
    EXPECT_EQ(blocksFilledWith(0x00), dataBlocksBefore(16));
    EXPECT_EQ(blocksFilledWith(kPattern), std::vector<int>{});
    EXPECT_EQ(*vqemu::cardBlock(card, 0), block0);
    EXPECT_EQ(*vqemu::cardBlock(card, 7), trailer);
    // One key-A authentication per sector, addressed by its trailer block: sector 0 uses 3 and
    // sector 15 uses 63.
    const auto auths = calls("vq_authentication_passaddr");
    ASSERT_EQ(auths.size(), 16u);
    EXPECT_EQ(auths[0].args.at(1), "0") << "key A";
    EXPECT_EQ(auths[0].args.at(2), "3");
    EXPECT_EQ(auths[15].args.at(2), "63");
    // One request per sector, each asking only for idle cards, which is why a halted card stays
    // unseen on later ticks.
    EXPECT_EQ(calls("vq_card").size(), 16u);
    for (const auto& call : calls("vq_card"))
        EXPECT_EQ(call.args.at(1), "0") << "idle cards only";
    EXPECT_EQ(vqemu::readerState().beeps.back(), 10);
    // A successful clear ends with the card halted and no message box.
    EXPECT_TRUE(vqemu::cardHalted(card));
    EXPECT_TRUE(prompter.messages().empty());
}

// After a clear the card is halted, so later ticks only issue a request that finds nothing; a
// freshly presented card is cleared on the next tick.
TEST_F(ClearCard, ACardIsClearedOncePerPresentation) {
    tool([this](ClearCardDialog& d) {
        d.tick();
        vqemu::clearCallLog();
        d.tick();
        d.tick();
        EXPECT_EQ(operations(), (std::vector<std::string>{"vq_card", "vq_card"}))
            << "the halted card is unseen";
        EXPECT_TRUE(d.timerRunning());
        card = presentPatterned(CardKind::MifareOne); // lifted and brought back
        d.tick();
        EXPECT_EQ(d.statusText.text(), "清M1卡成功");
    });
    EXPECT_EQ(blocksFilledWith(0x00), dataBlocksBefore(16));
}

TEST_F(ClearCard, AFailureNamesItsStepAndHaltsTheCard) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* status;
        std::vector<int> cleared;
    };
    // Fails the nth write with a link error. Writes follow dataBlocksBefore(16) order, so write 10
    // is block 13, the second block of sector 3, with nine blocks cleared before it, and write 47
    // is block 62, the last.
    const auto failWrite = [](int nth) { return [nth] { vqemu::failCall("vq_write", nth, VQ_ERR_LINK); }; };
    std::vector<int> allButLast = dataBlocksBefore(16);
    allButLast.pop_back();
    // Each case gives the status that names the failing step and the blocks that must be zero
    // afterwards; a bad key in sector 4 fails after sectors 0 to 3 are cleared, hence
    // dataBlocksBefore(4).
    const Case cases[] = {
        {"sector 0 key", [this] { changeKeyA(0); }, "校验0区密码错误", {}},
        {"sector 4 key", [this] { changeKeyA(4); }, "校验密码4错误", dataBlocksBefore(4)},
        {"block 1", failWrite(1), "写块1错误", {}},
        {"block 2", failWrite(2), "写块2错误", {1}},
        {"first block of sector 1", failWrite(3), "写块i1错误", {1, 2}},
        {"second block of sector 3", failWrite(10), "写块i2错误", {1, 2, 4, 5, 6, 8, 9, 10, 12}},
        {"third block of sector 15", failWrite(47), "写块i3错误", allButLast},
        // Only "no card" stops a tick at its request; any other failure goes on.
        {"request", [] { vqemu::failCall("vq_card", 1, VQ_ERR_LINK); }, "校验0区密码错误", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        card = presentPatterned(CardKind::MifareOne);
        k.arrange();
        tool([&k](ClearCardDialog& d) {
            d.tick();
            EXPECT_EQ(d.statusText.text(), k.status);
            EXPECT_TRUE(d.timerRunning()) << "polling goes on";
        });
        EXPECT_EQ(blocksFilledWith(0x00), k.cleared);
        const auto ops = operations();
        ASSERT_GE(ops.size(), 2u);
        // After any failure the dialog requests the card once more and halts it, and it does not
        // beep.
        EXPECT_EQ(ops[ops.size() - 2], "vq_card") << "selected again";
        EXPECT_EQ(ops.back(), "vq_halt");
        EXPECT_EQ(calls("vq_beep").size(), 0u);
        EXPECT_TRUE(vqemu::cardHalted(card));
    }
}

TEST_F(ClearCard, ACardTakenAwayIsClearedAfreshWhenItReturns) {
    tool([](ClearCardDialog& d) {
        // One request is made per sector, so the third is the one for sector 2; losing the card
        // there leaves sectors 0 and 1 written and the status still in progress.
        vqemu::failCall("vq_card", 3, VQ_NO_CARD); // before sector 2
        d.tick();
        EXPECT_EQ(d.statusText.text(), "清卡中，请稍候......");
        EXPECT_EQ(operations().back(), "vq_card") << "no halt, no beep";
        vqemu::clearCallLog();
        d.tick();
        EXPECT_EQ(d.statusText.text(), "清M1卡成功");
    });
    EXPECT_EQ(calls("vq_write").front().args.at(1), "1") << "from sector 0 again";
    EXPECT_EQ(blocksFilledWith(0x00), dataBlocksBefore(16));
}

// An FM11RF32 card with FF fill: 64 four-block sectors give 2 + 63 × 3 = 191 data blocks. The last
// block written is 254, and the last trailer, 255, is authenticated on but stays as placed.
TEST_F(ClearCard, Fm11rf32CardsToAllFF) {
    card = presentPatterned(CardKind::Fm11rf32);
    const vqemu::Block trailer = *vqemu::cardBlock(card, 255);
    tool([](ClearCardDialog& d) {
        d.ffRadio.click();
        d.fm11rf32Radio.click();
        d.tick();
        EXPECT_EQ(d.statusText.text(), "清FM11rf32成功");
    });
    const auto written = writtenBlocks();
    EXPECT_EQ(written.size(), 191u);
    EXPECT_EQ(written.back(), 254);
    EXPECT_EQ(calls("vq_authentication_passaddr").back().args.at(2), "255");
    EXPECT_EQ(blocksFilledWith(kPattern), std::vector<int>{});
    EXPECT_EQ(blocksFilledWith(0xFF).size(), 191u);
    EXPECT_EQ(*vqemu::cardBlock(card, 255), trailer);
}

// Each pair, fill byte and card kind, must hold exactly one choice whether it is changed by clicks
// or by a screen reader's Toggle, and both radios must be reachable with Tab. The last click
// restores the default before the next pair.
TEST_F(ClearCard, EachRadioPairKeepsOneChoice) {
    tool([](ClearCardDialog& d) {
        for (auto [first, second] :
             {std::pair{&d.zeroRadio, &d.ffRadio}, std::pair{&d.m1Radio, &d.fm11rf32Radio}}) {
            second->click();
            EXPECT_TRUE(second->isChecked());
            EXPECT_FALSE(first->isChecked());
            second->click();
            EXPECT_TRUE(second->isChecked()) << "a click never unchecks";
            first->click();
            EXPECT_TRUE(first->isChecked());
            EXPECT_FALSE(second->isChecked());
            first->click();
            EXPECT_TRUE(first->isChecked());
            EXPECT_FALSE(second->isChecked());
            EXPECT_TRUE(first->focusPolicy() & Qt::TabFocus);
            EXPECT_TRUE(second->focusPolicy() & Qt::TabFocus);
            // A screen reader sees two radios of one choice, and its Toggle
            // on the checked one leaves it checked, as a click does.
            for (QRadioButton* radio : {first, second})
                EXPECT_EQ(QAccessible::queryAccessibleInterface(radio)->role(), QAccessible::RadioButton);
            toggleAsScreenReader(*first);
            EXPECT_TRUE(first->isChecked());
            EXPECT_FALSE(second->isChecked());
            toggleAsScreenReader(*second);
            EXPECT_TRUE(second->isChecked());
            EXPECT_FALSE(first->isChecked());
            toggleAsScreenReader(*second);
            EXPECT_TRUE(second->isChecked()) << "never neither choice";
            first->click();
        }
    });
}

// Runs the dialog directly rather than through tool(), so nothing is pressed first and Stop meets
// a dialog that has not started. Calling startClearing while already polling answers with a
// different status from the first start. After Stop, neither a late tick nor the exit makes any
// reader call, and all 47 data blocks keep the pattern.
TEST_F(ClearCard, ClearAndStopSayWhenThereIsNothingToDo) {
    runDialog<ClearCardDialog>(c::ClearingTool, [](ClearCardDialog& d) {
        EXPECT_EQ(d.statusText.text(), "");
        d.stopButton.click();
        EXPECT_EQ(d.statusText.text(), "寻卡尚未开始");
        EXPECT_FALSE(d.timerRunning());
        d.clearButton.click();
        d.startClearing(); // the button is disabled while polling; the action still answers
        EXPECT_EQ(d.statusText.text(), "开始寻卡，请稍候......");
        d.stopButton.click();
        EXPECT_EQ(d.statusText.text(), "停止寻卡.");
        EXPECT_FALSE(d.timerRunning());
        EXPECT_TRUE(d.clearButton.isEnabled());
        EXPECT_FALSE(d.stopButton.isEnabled());
        vqemu::clearCallLog();
        d.tick(); // a late tick after Stop
        d.stopClearing();
        EXPECT_EQ(d.statusText.text(), "寻卡尚未开始");
        d.exitButton.click();
    });
    EXPECT_TRUE(operations().empty());
    EXPECT_EQ(blocksFilledWith(kPattern).size(), 47u) << "nothing cleared";
}

} // namespace
