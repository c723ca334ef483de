// The small dialogs that ask an operation's parameters when the Intensify
// Test's script editor adds or modifies it. None of them talks to the
// reader. They have no Cancel button and no close box; Esc still closes
// them, and the caller then takes the values they opened with.
#pragma once

#include "session/sector_key_table.h"
#include "ui/cdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

namespace engines {

// The base of the three: the title bar without a close box.
class ParamDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit ParamDialog(QWidget* parent);
};

class KeyParamDialog : public ParamDialog {
    Q_OBJECT

public:
    // Plain enums: lupdate loses the class of an enum with a declared type.
    enum Mode { Load = 0, Authenticate = 1 };
    KeyParamDialog(QWidget* parent, Mode mode);
    void accept() override;

    std::uint8_t keyMode = 0;
    QString key = session::SectorKeyTable::factoryKey();
    int sector = 0;

    QLabel keyLabel{tr("密码:"), this};
    QLineEdit keyEdit{this};
    QLabel keyTypeLabel{tr("密码套:"), this};
    QRadioButton keyARadio{tr("A套密码"), this};
    QRadioButton keyBRadio{tr("B套密码"), this};
    QComboBox keySetCombo{this};
    QLabel sectorLabel{tr("扇区选择:"), this};
    QLineEdit sectorEdit{this};
    QLabel sectorNote{tr("扇区范围0-63"), this};
    QPushButton okButton{tr("OK(&O)"), this};
};

class BlockParamDialog : public ParamDialog {
    Q_OBJECT

public:
    enum Mode { Read = 0, Write = 1 };
    BlockParamDialog(QWidget* parent, Mode mode);

    int block = 0;
    QString data;

    QLabel blockLabel{tr("块地址:"), this};
    QLineEdit blockEdit{this};
    QLabel dataLabel{tr("数据:"), this};
    QLineEdit dataEdit{this};
    QPushButton okButton{tr("&OK"), this};
};

class ModifyKeyParamDialog : public ParamDialog {
    Q_OBJECT

public:
    explicit ModifyKeyParamDialog(QWidget* parent);
    void accept() override;

    // Key A, access bits and key B: the trailer the step writes.
    QString trailer() const { return keyA + accessBits + keyB; }

    int sector = 0;
    QString keyA = session::SectorKeyTable::factoryKey();
    QString keyB = session::SectorKeyTable::factoryKey();
    QString accessBits = QStringLiteral("FF078069");

    QLabel sectorLabel{tr("扇区："), this};
    QLineEdit sectorEdit{this};
    QLabel sectorNote{tr("扇区范围0-63"), this};
    QLabel keyALabel{tr("A密码:"), this};
    QLineEdit keyAEdit{this};
    QLabel keyBLabel{tr("B密码:"), this};
    QLineEdit keyBEdit{this};
    QLabel accessLabel{tr("控制字节:"), this};
    QLineEdit accessEdit{this};
    QPushButton okButton{tr("&OK"), this};
};

} // namespace engines
