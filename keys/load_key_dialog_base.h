// "Load Device Key": the operator edits a working copy of the session's
// sector keys, chooses key A or key B and a key set, and downloads one key
// per sector into the reader. LoadKeyDialog (16 or 64 rows) and
// LoadKeyS70Dialog (40 rows) are this form with their differences.
#pragma once

#include "session/reader_session.h"
#include "session/sector_key_table.h"
#include "ui/cdialog.h"
#include "ui/long_pass.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace keys {

using session::kQuickKeys;
using session::QuickKey;
using session::SectorKeyTable;

class LoadKeyDialogBase : public ui::CDialog {
    Q_OBJECT

public:
    void initDialog() override;

    // The working copy comes from the session; it goes back only after a
    // completed download.
    void takeFrom(const session::ReaderSession& session);
    void giveBack(session::ReaderSession& session);

    QRadioButton keyARadio{tr("Key A"), this};
    QRadioButton keyBRadio{tr("Key B"), this};
    QListWidget labelList{this};
    QListWidget keyList{this};
    QComboBox keySetCombo{this};
    QPushButton openButton{tr("Open Key File(&O)"), this};
    QPushButton saveButton{tr("Save Key File(&S)"), this};
    QPushButton downloadButton{tr("Download Device Key(&L)"), this};
    QPushButton exitButton{tr("Exit(&E)"), this};
    QLineEdit keyEdit{this};
    QPushButton modifyButton{tr("Modify Current Selection(&C)"), this};
    QGroupBox fastGroup{tr("Fast Selecting Key"), this};
    std::array<QPushButton*, 3> quickButtons{};
    // Shown while the keys go down to the reader.
    ui::PassBar passBar{tr("%v of %m sectors"), this};

    // The rows of the working copy.
    int rows() const { return rows_; }
    const SectorKeyTable& workingKeys() const { return keys_; }

protected:
    struct Variant {
        const char* objectName;
        int fixedRows;           // 0: by the card type
        const char* labelFormat; // printf format of a row label
        QStringList keySetNames; // the key-set list's entries
        bool chooseKeySet;       // false: hidden, always the first set
        const char* lengthMessage;
        const char* note; // null: none
    };
    LoadKeyDialogBase(QWidget* parent, const Variant& variant);

    // Every row takes the quick-select key.
    void fillWith(const QuickKey& quick);

private:
    void layOut(const char* note);
    void showRows();
    void openKeyFile();
    void saveKeyFile();
    void modifySelection();
    void download();

    Variant variant_;
    const readerapi::Reader* reader_ = nullptr;
    common::CardType cardType_ = common::CardType::MifareOne;
    std::uint8_t keyType_ = 1; // 1 key A, 0 key B
    int keyTypeIndex_ = 0;     // the checked radio: 0 key A, 1 key B
    int keySet_ = 0;
    QString keyFileName_;
    SectorKeyTable keys_;
    int rows_ = 16;
    QLabel* note_ = nullptr;
};

} // namespace keys
