#include "cardrules/block_rules.h"
#include "mifare/authentication_dialog.h"
#include "mifare/block_read_write_dialog.h"
#include "mifare_fixture.h"
#include "session/reader_text.h"
#include "ui/accessibility.h"
#include "ui/typing_limit.h"

#include <QTest>

namespace {

namespace c = session::command;
using mifare::AuthenticationDialog;
using mifare::BlockReadWriteDialog;

class BlockReadWrite : public MifareTest {
protected:
    void authenticate(const char* sector) {
        runDialog<AuthenticationDialog>(c::Authentication, [sector](AuthenticationDialog& d) {
            d.sectorEdit.setText(sector);
            d.authButton.click();
        });
        ASSERT_EQ(prompter.messageTexts().last(), "Authentication OK!");
    }
    void readWrite(std::function<void(BlockReadWriteDialog&)> handler) {
        runDialog<BlockReadWriteDialog>(c::ReadAndWrite, [handler](BlockReadWriteDialog& d) {
            handler(d);
            d.exitButton.click();
        });
    }
    vqemu::Block block(int n) const { return *vqemu::cardBlock(card, n); }
};

ui::Message warning(const QString& text, ui::Buttons buttons = ui::Buttons::Ok) {
    return {ui::BoxKind::Window, "Warning", ui::Icon::Exclamation, text, buttons};
}

const QString kTrailerQuestion = QStringLiteral("The Block you want to write stores the key,sure to write?");

TEST_F(BlockReadWrite, OffersTheBlocksOfTheLastSector) {
    struct Case {
        int setType;
        int sector;
        const char* block;
        const char* note;
        int hexLength, asciiLength;
    };
    const Case cases[] = {
        {c::SetMifareOne, 0, "0", "Address Range0-3", 32, 16},
        {c::SetMifareOne, 1, "4", "Address Range4-7", 32, 16},
        {c::SetMifareOne, 3, "12", "Address Range12-15", 32, 16},
        {c::SetMifareS70, 33, "144", "Address Range144-159", 32, 16},
        {c::SetMifareS70, 35, "176", "Address Range176-191", 32, 16},
        {c::SetMifareLight, 3, "0", "Address Range0-12", 8, 4},
    };
    for (const Case& k : cases) {
        vqemu::clearField();
        vqemu::placeCard(k.setType == c::SetMifareS70 ? vqemu::CardKind::MifareS70
                                                      : vqemu::CardKind::MifareOne);
        frame->runCommand(k.setType == c::SetMifareLight ? c::SetMifareOne : k.setType);
        authenticate(QByteArray::number(k.sector).constData());
        frame->runCommand(k.setType);
        readWrite([&k](BlockReadWriteDialog& d) {
            EXPECT_EQ(d.blockEdit.text(), k.block);
            EXPECT_EQ(d.rangeNote.text(), k.note);
            EXPECT_EQ(ui::typingLimit(d.hexEdit), k.hexLength);
            EXPECT_EQ(ui::typingLimit(d.asciiEdit), k.asciiLength);
            EXPECT_EQ(d.blockEdit.maxLength(), 9);
            EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        });
    }
}

TEST_F(BlockReadWrite, ReadShowsTextUpToTheFirstZeroAndTheDigits) {
    vqemu::Block data{'T', 'A', 'P', 0, 'L', 'A', 'B'};
    vqemu::setCardBlock(card, 5, data);
    data[0] = 0;
    vqemu::setCardBlock(card, 6, data);
    authenticate("1");
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("5");
        d.readButton.click();
        EXPECT_EQ(d.asciiEdit.text(), "TAP");
        EXPECT_EQ(d.hexEdit.text(), "544150004C4142000000000000000000");
        EXPECT_TRUE(d.accessLine.text().isEmpty());
        d.blockEdit.setText("6");
        d.readButton.click();
        EXPECT_EQ(d.asciiEdit.text(), "");
        EXPECT_EQ(d.hexEdit.text(), "004150004C4142000000000000000000");
        // Another sector: the card refuses, its status is shown.
        d.blockEdit.setText("8");
        d.readButton.click();
    });
    EXPECT_EQ(prompter.messages().back(), information("Read Error=6"));
    EXPECT_EQ(calls("vq_read").size(), 3u);
    EXPECT_EQ(calls("vq_read_hex").size(), 2u) << "the first failure ends the read";
}

TEST_F(BlockReadWrite, ReadingATrailerSpellsOutItsAccessConditions) {
    authenticate("1");
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("7");
        d.readButton.click();
        EXPECT_EQ(d.hexEdit.text(), "000000000000FF0780695E2D9C417A0B");
        EXPECT_TRUE(d.accessLine.text().startsWith("data: read A|B, write A|B"))
            << d.accessLine.text().toStdString();
        EXPECT_TRUE(d.accessLine.text().endsWith("key B readable"));
        EXPECT_TRUE(d.accessLine.isReadOnly());
    });
}

TEST_F(BlockReadWrite, KeyBlocksAskFirst) {
    authenticate("3");
    const QString trailer = QStringLiteral("5E2D9C417A0BFF0780695E2D9C417A0B");
    prompter.queueAnswer(ui::Answer::Cancel);
    readWrite([&trailer](BlockReadWriteDialog& d) {
        d.blockEdit.setText("15");
        d.hexEdit.setText(trailer);
        d.writeHexButton.click(); // cancelled
        d.writeHexButton.click(); // OK
        d.blockEdit.setText("12");
        d.hexEdit.setText("00112233445566778899AABBCCDDEEFF");
        d.writeHexButton.click();
    });
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{information("Authentication OK!"),
                                        warning(kTrailerQuestion, ui::Buttons::OkCancel),
                                        warning(kTrailerQuestion, ui::Buttons::OkCancel),
                                        information("Write OK!"), information("Write OK!")}));
    EXPECT_EQ(calls("vq_write_hex").size(), 2u);
    EXPECT_EQ(block(12), (vqemu::Block{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                                       0xCC, 0xDD, 0xEE, 0xFF}));
}

TEST_F(BlockReadWrite, MalformedAccessBitsAreNeverWritten) {
    authenticate("3");
    const vqemu::Block before = block(15);
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("15");
        d.hexEdit.setText("5E2D9C417A0BFF0781695E2D9C417A0B");
        d.writeHexButton.click();
        d.asciiEdit.setText("0123456789ABCDEF");
        d.writeAsciiButton.click();
    });
    const ui::Message refused = warning(cardrules::malformedAccessBitsMessage());
    EXPECT_EQ(prompter.messages(),
              (std::vector<ui::Message>{information("Authentication OK!"), refused, refused}));
    EXPECT_TRUE(calls("vq_write_hex").empty());
    EXPECT_TRUE(calls("vq_write").empty());
    EXPECT_EQ(block(15), before);
}

TEST_F(BlockReadWrite, LengthsAndThePaddingOfTheOtherTypes) {
    authenticate("1");
    readWrite([](BlockReadWriteDialog& d) {
        d.hexEdit.setText("00112233445566778899AABBCCDDEEF"); // 31 digits
        d.writeHexButton.click();
        d.asciiEdit.setText("SHORT");
        d.writeAsciiButton.click();
        d.asciiEdit.setText("0123456789ABCDEF");
        d.writeAsciiButton.click();
    });
    const ui::Message wrong = warning("Length that you write is wrong!");
    EXPECT_EQ(std::vector<ui::Message>(prompter.messages().end() - 3, prompter.messages().end()),
              (std::vector<ui::Message>{wrong, wrong, information("Write OK!")}));
    const vqemu::Block written = block(4);
    EXPECT_EQ(std::string(written.begin(), written.end()), "0123456789ABCDEF");

    // A type without sectors writes eight digits or four characters and pads the block.
    frame->runCommand(c::SetMifareLight);
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("4");
        d.hexEdit.setText("A1B2C3D4");
        d.writeHexButton.click();
        d.blockEdit.setText("5");
        d.asciiEdit.setText("AB12");
        d.writeAsciiButton.click();
    });
    EXPECT_EQ(block(4), (vqemu::Block{0xA1, 0xB2, 0xC3, 0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF}));
    const vqemu::Block padded = block(5);
    EXPECT_EQ(std::string(padded.begin(), padded.end()), "AB12FFFFFFFFFFFF");
}

TEST_F(BlockReadWrite, TheOtherTypesShowEightBytesAndLimitOnlyWhatIsTyped) {
    vqemu::setCardBlock(card, 4, {'T', 'A', 'P', 'L', 'A', 'B', '-', '7', '9', 0x11, 0x22});
    authenticate("1");
    frame->runCommand(c::SetMifareLight);
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("4");
        d.readButton.click();
        EXPECT_EQ(d.hexEdit.text(), "5441504C41422D37");
        EXPECT_EQ(d.asciiEdit.text(), "TAPLAB-7");
        // The operator adds nothing past the limit, but may shorten what a read shows.
        QTest::keyClicks(&d.hexEdit, "A");
        EXPECT_EQ(d.hexEdit.text(), "5441504C41422D37");
        QTest::keyClick(&d.hexEdit, Qt::Key_Backspace);
        EXPECT_EQ(d.hexEdit.text(), "5441504C41422D3");
        d.hexEdit.clear();
        QTest::keyClicks(&d.hexEdit, "a1b2c3d4e5");
        EXPECT_EQ(d.hexEdit.text(), "A1B2C3D4");
        d.asciiEdit.clear();
        for (const QString character : {"中", "文", "中"})
            QTest::sendKeyEvent(QTest::Click, &d.asciiEdit, Qt::Key_unknown, character, Qt::NoModifier);
        EXPECT_EQ(d.asciiEdit.text(), "中文") << "four bytes in GBK";
    });
}

TEST_F(BlockReadWrite, KeyBlocksOfTheOtherTypesAskAndAreWritten) {
    authenticate("1");
    frame->runCommand(c::SetMifareLight);
    prompter.queueAnswer(ui::Answer::Cancel);
    prompter.queueAnswer(ui::Answer::Ok);
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("6");
        d.hexEdit.setText("A1B2C3D4");
        d.writeHexButton.click(); // cancelled
        d.writeHexButton.click(); // OK
    });
    const ui::Message question = warning(kTrailerQuestion, ui::Buttons::OkCancel);
    EXPECT_EQ(std::vector<ui::Message>(prompter.messages().end() - 3, prompter.messages().end()),
              (std::vector<ui::Message>{question, question, information("Write OK!")}));
    EXPECT_EQ(calls("vq_write_hex").size(), 1u);
    EXPECT_EQ(block(6), (vqemu::Block{0xA1, 0xB2, 0xC3, 0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(BlockReadWrite, TextGoesToTheCardInGbk) {
    authenticate("1");
    readWrite([](BlockReadWriteDialog& d) {
        d.blockEdit.setText("5");
        d.asciiEdit.setText("读写器读写器读写"); // eight characters fill the block
        d.writeAsciiButton.click();
        d.asciiEdit.clear();
        d.hexEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.asciiEdit.text(), "读写器读写器读写");
        EXPECT_EQ(d.hexEdit.text(), "B6C1D0B4C6F7B6C1D0B4C6F7B6C1D0B4");

        d.blockEdit.setText("6");
        d.asciiEdit.setText("0123456789ABCD😀");
        d.writeAsciiButton.click();
        d.asciiEdit.setText("读写器读写器读写器"); // eighteen bytes
        d.writeAsciiButton.click();
    });
    EXPECT_EQ(std::vector<ui::Message>(prompter.messages().end() - 3, prompter.messages().end()),
              (std::vector<ui::Message>{information("Write OK!"), warning(session::notInGbkMessage("😀")),
                                        warning("Length that you write is wrong!")}));
    EXPECT_EQ(calls("vq_write").size(), 1u);
    EXPECT_EQ(block(6), vqemu::Block{});
}

} // namespace
