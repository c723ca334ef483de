// "M1 Read and Write": a MIFARE One card as sixteen sectors of four blocks.
// The operator ticks sectors and reads them in one pass into sixteen lists,
// rewrites any block shown, or clears the data blocks of the ticked sectors.
// Always the 1K layout and the first key set, whatever the session's card type.
#pragma once

#include "common/sector_layout.h"
#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/long_pass.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <optional>

namespace mifare {

class WholeCardDialog : public ui::CDialog {
    Q_OBJECT

public:
    // A MIFARE One card.
    static constexpr int kSectors = common::SectorLayout::of(common::CardType::MifareOne).sectorCount();
    static constexpr int kBlocksPerSector = common::SectorLayout::kSmallSectorBlocks;

    explicit WholeCardDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    std::array<QCheckBox*, kSectors> sectorBoxes{};
    QPushButton allButton{tr("All"), this};
    QPushButton noneButton{tr("None"), this};
    QPushButton readButton{tr("Read"), this};
    QGroupBox keyGroup{tr("KEY"), this};
    QRadioButton keyARadio{tr("Key A"), &keyGroup};
    QRadioButton keyBRadio{tr("Key B"), &keyGroup};
    std::array<QListWidget*, kSectors> lists{};
    QLabel dataLabel{tr("Block data:"), this};
    QLineEdit dataEdit{this};
    QPushButton writeButton{tr("Write"), this};
    QGroupBox patternGroup{tr("Clear with"), this};
    QRadioButton zeroRadio{QStringLiteral("00"), &patternGroup};
    QRadioButton ffRadio{tr("FF"), &patternGroup};
    QPushButton clearButton{tr("Clear"), this};
    QPushButton exitButton{tr("Exit"), this};
    // Shown while Read, Write or Clear goes over the card.
    ui::PassBar passBar{tr("%v of %m sectors"), this};

    // The sector whose list a row was last selected in.
    std::optional<int> chosenSector() const { return chosen_; }

private:
    void layOut();
    void read();
    void write();
    void clear();
    void rowSelected(int sector);
    std::uint8_t keyMode() const;
    bool anyTicked() const;
    // Reads a block into its sector's list; false when the read failed.
    bool readInto(int sector, int block);
    void beep();

    const readerapi::Reader* reader_ = nullptr;
    std::optional<int> chosen_;
    int keyRadio_ = 0; // the checked radio: 0 key A, 1 key B
    int pattern_ = 0;  // 0 "00", 1 "FF"
    QString data_;
};

} // namespace mifare
