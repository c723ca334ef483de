// The program on a PC/SC reader: the MIFARE One dialogs, the Automatic Test
// and taplab-run, with vqrf32-emu as the card in vpcd's virtual reader.
#include "app_fixture.h"
#include "engines/auto_test_dialog.h"
#include "engines/command_file.h"
#include "mifare/authentication_dialog.h"
#include "mifare/block_read_write_dialog.h"
#include "mifare/value_operation_dialog.h"
#include "mifare/whole_card_dialog.h"
#include "pcsc_fixture.h"
#include "session/command_id.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace pcsctest {
namespace {

namespace c = session::command;
using engines::OperationKind;
using engines::ScriptOperation;

class PcscApp : public AppTest {
protected:
    static void SetUpTestSuite() { startSuiteService(); }
    static void TearDownTestSuite() { stopSuiteService(); }
    void SetUp() override {
        PCSC_TEST_PREPARE();
        card = std::make_unique<VirtualCard>("m1");
        ASSERT_TRUE(card->inserted());
        openUsb();
    }
    void TearDown() override {
        frame.reset(); // closes the port
        card.reset();
        unsetenv("VQRF32_USB");
    }
    template <class D> void run(int command, std::function<void(D&)> handler) {
        prompter.queueModal<D>(std::move(handler));
        ASSERT_TRUE(frame->runCommand(command));
        EXPECT_EQ(prompter.unused(), 0u);
    }

    std::unique_ptr<VirtualCard> card;
};

TEST_F(PcscApp, TheAutomaticTestReadsTheWholeCard) {
    run<engines::AutoTestDialog>(c::AutomaticTest, [](engines::AutoTestDialog& d) {
        d.startButton.click();
        d.tick();
        ASSERT_EQ(d.dumpList.count(), 64);
        EXPECT_EQ(d.dumpList.item(0)->text().left(12), "00: 8A513CD4");
        EXPECT_EQ(d.dumpList.item(7)->text(), "07: 000000000000FF0780695E2D9C417A0B");
        EXPECT_EQ(d.serialText.text(), "D43C518A");
        d.tick();
        EXPECT_EQ(d.goodCount(), 2);
        EXPECT_EQ(d.faultCount(), 0);
        d.exitButton.click();
    });
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(PcscApp, BlocksAndValuesThroughTheirDialogs) {
    run<mifare::AuthenticationDialog>(c::Authentication, [](mifare::AuthenticationDialog& d) {
        d.sectorEdit.setText("0");
        d.authButton.click();
    });
    ASSERT_EQ(prompter.messageTexts().last(), "Authentication OK!");
    EXPECT_EQ(pane(3), "CARD SN:D43C518A");
    run<mifare::BlockReadWriteDialog>(c::ReadAndWrite, [](mifare::BlockReadWriteDialog& d) {
        d.blockEdit.setText("1");
        d.hexEdit.setText("000102030405060708090A0B0C0D0E0F");
        d.writeHexButton.click();
        d.hexEdit.clear();
        d.readButton.click();
        EXPECT_EQ(d.hexEdit.text(), "000102030405060708090A0B0C0D0E0F");
        d.exitButton.click();
    });
    run<mifare::ValueOperationDialog>(c::ValueOperation, [](mifare::ValueOperationDialog& d) {
        d.sectorEdit.setText("2");
        d.relativeCombo.setCurrentIndex(1);
        d.initButton.click();
        EXPECT_EQ(d.statusText.text(), "Initialize value OK!");
        d.incrementEdit.setText("25");
        d.incrementButton.click();
        d.decrementEdit.setText("5");
        d.decrementButton.click();
        d.readButton.click();
        EXPECT_EQ(d.statusText.text(), "Read OK!");
        EXPECT_EQ(d.readEdit.text(), "1020");
        d.exitButton.click();
    });
    run<mifare::WholeCardDialog>(c::M1ReadAndWrite, [](mifare::WholeCardDialog& d) {
        d.sectorBoxes[0]->setChecked(true);
        d.sectorBoxes[2]->setChecked(true);
        d.readButton.click();
        ASSERT_EQ(d.lists[0]->count(), 4);
        EXPECT_EQ(d.lists[0]->item(1)->text(), "000102030405060708090A0B0C0D0E0F");
        EXPECT_EQ(d.lists[2]->item(1)->text(), "FC030000"
                                               "03FCFFFF"
                                               "FC030000"
                                               "09F609F6");
        d.exitButton.click();
    });
}

TEST_F(PcscApp, TaplabRunPassesItsScript) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("pass.cmd");
    engines::OperationScript script;
    for (const auto& op :
         {ScriptOperation::plain(OperationKind::FindCard), ScriptOperation::authentication(0, 1),
          ScriptOperation::write(4, "00112233445566778899AABBCCDDEEFF"), ScriptOperation::read(4)})
        script.append(op);
    ASSERT_TRUE(engines::writeCommandFile(file, script));
    frame.reset(); // the program opens the reader itself

    QProcess process;
    process.start(QStringLiteral(TAPLAB_RUN), {file, "--passes", "2"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "vq_card OK!");
    EXPECT_EQ(lines[7], "vq_read_hex OK!00112233445566778899AABBCCDDEEFF");
}

} // namespace
} // namespace pcsctest
