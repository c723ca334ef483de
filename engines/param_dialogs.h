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
    enum Mode : std::uint8_t { Load = 0, Authenticate = 1 };
    KeyParamDialog(QWidget* parent, Mode mode);
    void accept() override;

    std::uint8_t keyMode = 0;
    QString key = session::SectorKeyTable::factoryKey();
    int sector = 0;

    QLabel keyLabel{QStringLiteral("密码:"), this};
    QLineEdit keyEdit{this};
    QLabel keyTypeLabel{QStringLiteral("密码套:"), this};
    QRadioButton keyARadio{QStringLiteral("A套密码"), this};
    QRadioButton keyBRadio{QStringLiteral("B套密码"), this};
    QComboBox keySetCombo{this};
    QLabel sectorLabel{QStringLiteral("扇区选择:"), this};
    QLineEdit sectorEdit{this};
    QLabel sectorNote{QStringLiteral("扇区范围0-63"), this};
    QPushButton okButton{QStringLiteral("OK(&O)"), this};
};

class BlockParamDialog : public ParamDialog {
    Q_OBJECT

public:
    enum Mode : std::uint8_t { Read = 0, Write = 1 };
    BlockParamDialog(QWidget* parent, Mode mode);

    int block = 0;
    QString data;

    QLabel blockLabel{QStringLiteral("块地址:"), this};
    QLineEdit blockEdit{this};
    QLabel dataLabel{QStringLiteral("数据:"), this};
    QLineEdit dataEdit{this};
    QPushButton okButton{QStringLiteral("&OK"), this};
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

    QLabel sectorLabel{QStringLiteral("扇区："), this};
    QLineEdit sectorEdit{this};
    QLabel sectorNote{QStringLiteral("扇区范围0-63"), this};
    QLabel keyALabel{QStringLiteral("A密码:"), this};
    QLineEdit keyAEdit{this};
    QLabel keyBLabel{QStringLiteral("B密码:"), this};
    QLineEdit keyBEdit{this};
    QLabel accessLabel{QStringLiteral("控制字节:"), this};
    QLineEdit accessEdit{this};
    QPushButton okButton{QStringLiteral("&OK"), this};
};

} // namespace engines
