// "FM11RF32卡读操作": finds an FM11RF32 card, verifies a sector with a key
// typed in the dialog, reads the sector's four blocks into a list and writes
// the block of the line chosen.
#pragma once

#include "common/sector_layout.h"
#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace cards {

class Fm11rf32Dialog : public ui::CDialog {
    Q_OBJECT

public:
    static constexpr int kSectors = common::SectorLayout::of(common::CardType::Fm11rf32).sectorCount();
    static constexpr int kBlocksPerSector = common::SectorLayout::kSmallSectorBlocks;
    static constexpr int kKeyLength = 12;
    static constexpr int kBlockDigits = 32;

    explicit Fm11rf32Dialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}
    void initDialog() override;

    QGroupBox keyGroup{tr("密码"), this};
    QRadioButton keyARadio{tr("A套密码"), &keyGroup};
    QRadioButton keyBRadio{tr("B套密码"), &keyGroup};
    QGroupBox modeGroup{tr("选择模式"), this};
    QCheckBox idleBox{tr("IDEL(0)"), &modeGroup};
    QCheckBox allBox{tr("ALL(1)"), &modeGroup};
    QLineEdit keyEdit{this};
    QLabel sectorLabel{tr("扇区号"), this};
    QLineEdit sectorEdit{this};
    QLabel sectorNote{QStringLiteral("(0--63)"), this};
    QPushButton verifyButton{tr("校验密码"), this};
    QPushButton readButton{tr("读出数据"), this};
    QListWidget blockList{this};
    QPushButton writeButton{tr("写入数据"), this};
    QLineEdit writeEdit{this};
    QPushButton exitButton{tr("退出"), this};

private:
    void verify();
    void read();
    void write();
    void lineChosen();
    // True for a sector of the card (0-63); otherwise says so.
    bool sectorInRange();
    // Empties the list and reads the sector's blocks into it, up to the first failure.
    void readSector();
    std::uint8_t blockOf(int inSector) const {
        return static_cast<std::uint8_t>(kBlocksPerSector * sector_ + inSector);
    }

    QButtonGroup modeChoice_{this};
    const readerapi::Reader* reader_ = nullptr;
    int sector_ = 0;
    QString writeData_;
    QString key_;
};

} // namespace cards
