#include "app_fixture.h"
#include "keys/load_key_dialog.h"
#include "keys/load_key_s70_dialog.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

namespace c = session::command;
using keys::LoadKeyDialog;
using keys::LoadKeyS70Dialog;

QStringList rowsOf(const QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

class LoadKey : public AppTest {
protected:
    void SetUp() override { openUsb(); }

    // Runs Load Device Key; handler plays the operator in the dialog it opens.
    template <class D> void loadKeys(std::function<void(D&)> handler) {
        prompter.queueModal<D>(std::move(handler));
        vqemu::clearCallLog();
        ASSERT_TRUE(frame->runCommand(c::LoadDeviceKey));
        EXPECT_EQ(prompter.unused(), 0u);
    }

    // (key mode, sector) of every key download, in order.
    static std::vector<std::pair<int, int>> downloads() {
        std::vector<std::pair<int, int>> done;
        for (const auto& call : calls("vq_load_key_hex"))
            done.emplace_back(std::stoi(call.args.at(1)), std::stoi(call.args.at(2)));
        return done;
    }

    static std::vector<std::pair<int, int>> sequence(int mode, int count) {
        std::vector<std::pair<int, int>> expected;
        for (int sector = 0; sector < count; ++sector)
            expected.emplace_back(mode, sector);
        return expected;
    }
};

TEST_F(LoadKey, MifareOneKeyBOfTheThirdSet) {
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Load Device Key");
        EXPECT_EQ(d.keyList.count(), 16);
        EXPECT_EQ(rowsOf(d.labelList).first(), "00");
        EXPECT_EQ(rowsOf(d.labelList).last(), "15");
        EXPECT_TRUE(d.keyARadio.isChecked());
        EXPECT_EQ(d.keySetCombo.currentText(), "Key Mode1");
        EXPECT_EQ(d.keyEdit.text(), "5E2D9C417A0B");
        EXPECT_TRUE(d.keyList.selectedItems().isEmpty());
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.keyBRadio.click();
        d.keySetCombo.setCurrentIndex(2);
        d.quickButtons[2]->click(); // "&2F-9D"
        d.downloadButton.click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(downloads(), sequence(6, 16));
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{information("Download Key OK!")});
    for (int sector : {0, 15})
        EXPECT_EQ(vqemu::readerKey(2, true, sector), (vqemu::Key{0x2F, 0x86, 0xA5, 0xC3, 0xE1, 0x9D}))
            << sector;
    EXPECT_EQ(vqemu::readerKey(2, true, 16), vqemu::kDefaultKey) << "rows not shown are not downloaded";
    EXPECT_EQ(vqemu::readerKey(0, false, 0), vqemu::kDefaultKey);
    EXPECT_EQ(session().keyType, 0);
    EXPECT_EQ(session().keySet, 2);
    EXPECT_EQ(session().sectorKeys.entry(15), "2F86A5C3E19D");
    EXPECT_EQ(session().sectorKeys.entry(16), "5E2D9C417A0B");
}

TEST_F(LoadKey, S70AlwaysUsesTheFirstSet) {
    // A key set chosen before in the other dialog.
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.keySetCombo.setCurrentIndex(1);
        d.quickButtons[0]->click();
        d.downloadButton.click();
    });
    ASSERT_EQ(session().keySet, 1);
    frame->runCommand(c::SetMifareS70);
    loadKeys<LoadKeyS70Dialog>([](LoadKeyS70Dialog& d) {
        EXPECT_EQ(d.keyList.count(), 40);
        EXPECT_EQ(rowsOf(d.labelList).mid(8, 3), (QStringList{"8", "9", "10"}));
        EXPECT_TRUE(d.keySetCombo.isHidden());
        EXPECT_FALSE(d.keySetCombo.isEnabled());
        EXPECT_EQ(d.keySetCombo.itemText(0), "第一套密码");
        EXPECT_EQ(d.findChild<QLabel*>("noteLabel"), nullptr);
        EXPECT_EQ(ui::accessibilityGaps(d), QStringList{});
        d.quickButtons[2]->click();
        d.downloadButton.click();
    });
    EXPECT_EQ(downloads(), sequence(0, 40));
    EXPECT_EQ(vqemu::readerKey(0, false, 39), (vqemu::Key{0x2F, 0x86, 0xA5, 0xC3, 0xE1, 0x9D}));
    EXPECT_EQ(session().keySet, 0);
    EXPECT_EQ(session().sectorKeys.entry(39), "2F86A5C3E19D");
    EXPECT_EQ(session().sectorKeys.entry(40), "5E2D9C417A0B") << "rows 40-63 stay as they were";
}

TEST_F(LoadKey, DownloadShowsEachSectorAndTakesNoOtherKeysMidPass) {
    QStringList shown;
    loadKeys<LoadKeyDialog>([&shown](LoadKeyDialog& d) {
        d.quickButtons[0]->click();
        QObject::connect(&d.passBar, &QProgressBar::valueChanged, [&](int value) {
            shown << d.passBar.text();
            EXPECT_FALSE(d.downloadButton.isEnabled() || d.exitButton.isEnabled() ||
                         d.quickButtons[1]->isEnabled());
            if (value != 3) return;
            // The operator fills the rows with another key and leaves: refused.
            QTest::keyClick(&d.keyEdit, Qt::Key_F9);
            d.quickButtons[1]->click();
            d.reject();
        });
        d.downloadButton.click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.passBar.isHidden());
    });
    ASSERT_EQ(shown.size(), 17);
    EXPECT_EQ(shown.front(), "0 of 16 sectors");
    EXPECT_EQ(shown.back(), "16 of 16 sectors");
    const vqemu::Key first{0x7C, 0x41, 0xE9, 0xD0, 0xB2, 0x36};
    EXPECT_EQ(vqemu::readerKey(0, false, 15), first) << "the keys the download began with";
    EXPECT_EQ(session().sectorKeys.entry(15), "7C41E9D0B236");

    frame->runCommand(c::SetMifareS70);
    int last = -1;
    loadKeys<LoadKeyS70Dialog>([&last](LoadKeyS70Dialog& d) {
        QObject::connect(&d.passBar, &QProgressBar::valueChanged, [&](int value) {
            EXPECT_EQ(value, last + 1);
            last = value;
            EXPECT_EQ(d.passBar.maximum(), 40);
        });
        d.downloadButton.click();
    });
    EXPECT_EQ(last, 40);
}

TEST_F(LoadKey, Fm11rf32KeysStayInTheProgram) {
    frame->runCommand(c::SetFm11rf32);
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        EXPECT_EQ(d.keyList.count(), 64);
        EXPECT_EQ(rowsOf(d.labelList).last(), "63");
        d.quickButtons[0]->click();
        d.downloadButton.click();
    });
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{information("Download Key OK!")});
    EXPECT_EQ(session().sectorKeys.entry(63), "7C41E9D0B236");
    EXPECT_EQ(vqemu::readerKey(0, false, 0), vqemu::kDefaultKey);
}

TEST_F(LoadKey, FailureStopsAtItsSectorAndExitKeepsTheSession) {
    vqemu::failCall("vq_load_key_hex", 6, VQ_ERR_LINK); // sector 5
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.quickButtons[0]->click();
        d.downloadButton.click();
        EXPECT_EQ(d.result(), QDialog::Rejected) << "the dialog stays open";
        d.exitButton.click();
    });
    EXPECT_EQ(downloads(), sequence(0, 6));
    EXPECT_EQ(prompter.messages(), std::vector<ui::Message>{information("Download Key Error!")});
    const vqemu::Key quick{0x7C, 0x41, 0xE9, 0xD0, 0xB2, 0x36};
    EXPECT_EQ(vqemu::readerKey(0, false, 4), quick) << "sectors before the failure are stored";
    EXPECT_EQ(vqemu::readerKey(0, false, 5), vqemu::kDefaultKey);
    EXPECT_EQ(vqemu::readerKey(0, false, 6), vqemu::kDefaultKey);
    EXPECT_EQ(session().sectorKeys, session::SectorKeyTable{});
}

TEST_F(LoadKey, ModifyReplacesTheSelectedRows) {
    loadKeys<LoadKeyDialog>([this](LoadKeyDialog& d) {
        QTest::keyClicks(&d.keyEdit, "a0a1");
        d.keyEdit.setText(QString());
        QTest::keyClicks(&d.keyEdit, "a0a1a2a3a4a5ff"); // at most twelve, upper case as typed
        EXPECT_EQ(d.keyEdit.text(), "A0A1A2A3A4A5");
        d.modifyButton.click();
        d.keyList.item(2)->setSelected(true);
        d.keyList.item(5)->setSelected(true);
        d.modifyButton.click();
        const QStringList rows = rowsOf(d.keyList);
        EXPECT_EQ(rows[2], "A0A1A2A3A4A5");
        EXPECT_EQ(rows[5], "A0A1A2A3A4A5");
        EXPECT_EQ(rows.count("A0A1A2A3A4A5"), 2);
        EXPECT_TRUE(d.keyList.selectedItems().isEmpty());
        d.keyEdit.setText("A0A1");
        d.keyList.item(1)->setSelected(true);
        d.modifyButton.click();
        EXPECT_EQ(rowsOf(d.keyList)[1], "5E2D9C417A0B");
        EXPECT_EQ(prompter.messageTexts(), (QStringList{"Please select the row that you want to modify!",
                                                        "Length of the Key is 12!"}));
        d.exitButton.click();
    });
    frame->runCommand(c::SetMifareS70);
    loadKeys<LoadKeyS70Dialog>([](LoadKeyS70Dialog& d) {
        d.keyEdit.setText("A0A1");
        d.modifyButton.click();
        d.exitButton.click();
    });
    EXPECT_EQ(prompter.messageTexts().last(), "Length of Key is 12!");
    EXPECT_EQ(session().sectorKeys, session::SectorKeyTable{}) << "Exit keeps nothing";
}

TEST_F(LoadKey, FunctionKeysFillTheRowsInTheSixteenRowDialogOnly) {
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.keyEdit.setFocus();
        QTest::keyClick(&d.keyEdit, Qt::Key_F9);
        EXPECT_EQ(rowsOf(d.keyList), QStringList(16, "2F86A5C3E19D"));
        QTest::keyClick(&d.keyList, Qt::Key_F7);
        EXPECT_EQ(rowsOf(d.keyList), QStringList(16, "7C41E9D0B236"));
        EXPECT_EQ(d.keyEdit.text(), "7C41E9D0B236");
        d.exitButton.click();
    });
    frame->runCommand(c::SetMifareS70);
    loadKeys<LoadKeyS70Dialog>([](LoadKeyS70Dialog& d) {
        QTest::keyClick(&d.keyEdit, Qt::Key_F9);
        QTest::keyClick(&d, Qt::Key_F8);
        EXPECT_EQ(rowsOf(d.keyList), QStringList(40, "5E2D9C417A0B"));
        d.exitButton.click();
    });
}

TEST_F(LoadKey, LabelsScrollWithTheKeys) {
    frame->runCommand(c::SetFm11rf32);
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.show();
        d.keyList.scrollToItem(d.keyList.item(50), QAbstractItemView::PositionAtTop);
        EXPECT_GT(d.keyList.verticalScrollBar()->value(), 0);
        EXPECT_EQ(d.labelList.verticalScrollBar()->value(), d.keyList.verticalScrollBar()->value());
        EXPECT_EQ(d.labelList.indexAt(QPoint(2, 2)).row(), d.keyList.indexAt(QPoint(2, 2)).row());
        d.exitButton.click();
    });
}

class KeyFiles : public LoadKey {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(KeyFiles, OpenedFileReachesTheSessionOnlyThroughADownload) {
    write("s70.key", QByteArray("a0a1a2a3a4a5").repeated(40));
    prompter.queueFile(path("s70.key"));
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.openButton.click();
        EXPECT_EQ(rowsOf(d.keyList), QStringList(16, "a0a1a2a3a4a5")) << "the first 192 bytes, as they are";
        EXPECT_EQ(d.keyEdit.text(), "a0a1a2a3a4a5");
        d.exitButton.click();
    });
    EXPECT_EQ(session().sectorKeys, session::SectorKeyTable{});
    EXPECT_EQ(session().keyFileName, "default.key");
    ASSERT_EQ(prompter.fileRequests().size(), 1u);
    EXPECT_EQ(prompter.fileRequests()[0],
              (ui::FileRequest{ui::FileRequest::Mode::Open, QStringLiteral("*.key"), QStringLiteral("key")}));

    prompter.queueFile(path("s70.key"));
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.openButton.click();
        d.downloadButton.click();
    });
    EXPECT_EQ(session().keyFileName, path("s70.key"));
    EXPECT_EQ(session().sectorKeys.entry(15), "a0a1a2a3a4a5");
    EXPECT_EQ(vqemu::readerKey(0, false, 15), (vqemu::Key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
}

TEST_F(KeyFiles, ShortMissingOrCancelledFilesChangeNothing) {
    write("short.key", QByteArray("5E2D9C417A0B").repeated(15) + "5E2D9C417A0");
    prompter.queueFile(path("short.key"));
    prompter.queueFile(path("missing.key"));
    prompter.queueFileCancel();
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.quickButtons[0]->click();
        for (int i = 0; i < 3; ++i)
            d.openButton.click();
        EXPECT_EQ(rowsOf(d.keyList), QStringList(16, "7C41E9D0B236"));
        d.downloadButton.click();
    });
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"The key file is too short: 16 keys need 192 bytes.", "Download Key OK!"}));
    EXPECT_EQ(session().keyFileName, "default.key");
}

TEST_F(KeyFiles, SaveWritesTheRowsAsShown) {
    prompter.queueFile(path("saved.key"));
    loadKeys<LoadKeyDialog>([](LoadKeyDialog& d) {
        d.keyEdit.setText("0123456789AB");
        d.keyList.item(0)->setSelected(true);
        d.modifyButton.click();
        d.saveButton.click();
        d.downloadButton.click();
    });
    QFile saved(path("saved.key"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "0123456789AB" + QByteArray("5E2D9C417A0B").repeated(15));
    EXPECT_EQ(session().keyFileName, path("saved.key"));
    EXPECT_EQ(prompter.fileRequests().at(0).mode, ui::FileRequest::Mode::Save);
}

} // namespace
