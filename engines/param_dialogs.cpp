#include "engines/param_dialogs.h"

#include "cardrules/block_rules.h"
#include "readerapi/key_mode.h"
#include "session/key_sets.h"
#include "session/sector_key_table.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"
#include "ui/upper_case.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace engines {

namespace {

constexpr int kMaxSector = 39;
constexpr int kKeyChars = 12;

void hexField(QLineEdit& edit, const char* name, int maxLength) {
    edit.setObjectName(QString::fromLatin1(name));
    edit.setMaxLength(maxLength);
    ui::makeUpperCase(edit);
}

} // namespace

ParamDialog::ParamDialog(QWidget* parent) : CDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

KeyParamDialog::KeyParamDialog(QWidget* parent, Mode mode) : ParamDialog(parent) {
    setObjectName(mode == Load ? QStringLiteral("keyParamDialog") : QStringLiteral("keyParamAuthDialog"));
    setWindowTitle(mode == Load ? tr("装载密码") : tr("校验密码"));
    hexField(keyEdit, "keyEdit", kKeyChars);
    keyLabel.setBuddy(&keyEdit);
    keyARadio.setObjectName(QStringLiteral("keyARadio"));
    keyBRadio.setObjectName(QStringLiteral("keyBRadio"));
    keySetCombo.setObjectName(QStringLiteral("keySetCombo"));
    keySetCombo.setAccessibleName(tr("密码组"));
    keySetCombo.addItems(session::keySetNames());
    sectorEdit.setObjectName(QStringLiteral("sectorEdit"));
    sectorLabel.setBuddy(&sectorEdit);
    okButton.setObjectName(QStringLiteral("okButton"));
    okButton.setDefault(true);
    keyARadio.setChecked(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&keyLabel, 0, 0);
    grid->addWidget(&keyEdit, 0, 1, 1, 2);
    grid->addWidget(&keyTypeLabel, 1, 0);
    grid->addWidget(&keyARadio, 1, 1);
    grid->addWidget(&keyBRadio, 1, 2);
    grid->addWidget(&keySetCombo, 2, 1, 1, 2);
    grid->addWidget(&sectorLabel, 3, 0);
    grid->addWidget(&sectorEdit, 3, 1);
    grid->addWidget(&sectorNote, 3, 2);
    grid->addWidget(&okButton, 4, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    if (mode == Authenticate) {
        keyLabel.hide();
        keyEdit.hide();
        key.clear();
    }

    form().bindText(keyEdit, key, kKeyChars);
    form().bindInt(sectorEdit, sector, 0, kMaxSector);
    connect(&okButton, &QPushButton::clicked, this, &KeyParamDialog::accept);
    ui::nameControls(*this);
}

void KeyParamDialog::accept() {
    keyMode = readerapi::keyMode(std::max(keySetCombo.currentIndex(), 0),
                                 keyARadio.isChecked() ? readerapi::KeyKind::A : readerapi::KeyKind::B);
    CDialog::accept();
}

BlockParamDialog::BlockParamDialog(QWidget* parent, Mode mode) : ParamDialog(parent) {
    setObjectName(mode == Read ? QStringLiteral("blockParamDialog")
                               : QStringLiteral("blockParamWriteDialog"));
    setWindowTitle(mode == Read ? tr("读卡操作") : tr("写卡操作"));
    blockEdit.setObjectName(QStringLiteral("blockEdit"));
    blockLabel.setBuddy(&blockEdit);
    hexField(dataEdit, "dataEdit", 32);
    dataLabel.setBuddy(&dataEdit);
    dataEdit.setMinimumWidth(dataEdit.fontMetrics().horizontalAdvance(QString(34, u'F')));
    okButton.setObjectName(QStringLiteral("okButton"));
    okButton.setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&blockLabel, 0, 0);
    grid->addWidget(&blockEdit, 0, 1);
    grid->addWidget(&okButton, 0, 2);
    grid->addWidget(&dataLabel, 1, 0);
    grid->addWidget(&dataEdit, 1, 1, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    if (mode == Read) {
        dataLabel.hide();
        dataEdit.hide();
    } else {
        data = QString(32, u'F'); // a block of all 0xFF
    }

    form().bindInt(blockEdit, block, 0, 255);
    form().bindText(dataEdit, data, 32);
    connect(&okButton, &QPushButton::clicked, this, &BlockParamDialog::accept);
    ui::nameControls(*this);
}

ModifyKeyParamDialog::ModifyKeyParamDialog(QWidget* parent) : ParamDialog(parent) {
    setObjectName(QStringLiteral("modifyKeyParamDialog"));
    setWindowTitle(tr("修改密码"));
    sectorEdit.setObjectName(QStringLiteral("sectorEdit"));
    sectorLabel.setBuddy(&sectorEdit);
    hexField(keyAEdit, "keyAEdit", kKeyChars);
    keyALabel.setBuddy(&keyAEdit);
    hexField(keyBEdit, "keyBEdit", kKeyChars);
    keyBLabel.setBuddy(&keyBEdit);
    hexField(accessEdit, "accessEdit", 8);
    accessLabel.setBuddy(&accessEdit);
    okButton.setObjectName(QStringLiteral("okButton"));
    okButton.setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&sectorLabel, 0, 0);
    grid->addWidget(&sectorEdit, 0, 1);
    grid->addWidget(&sectorNote, 0, 2);
    grid->addWidget(&keyALabel, 1, 0);
    grid->addWidget(&keyAEdit, 1, 1, 1, 2);
    grid->addWidget(&keyBLabel, 2, 0);
    grid->addWidget(&keyBEdit, 2, 1, 1, 2);
    grid->addWidget(&accessLabel, 3, 0);
    grid->addWidget(&accessEdit, 3, 1, 1, 2);
    grid->addWidget(&okButton, 4, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    form().bindInt(sectorEdit, sector, 0, kMaxSector);
    form().bindText(keyAEdit, keyA, kKeyChars);
    form().bindText(keyBEdit, keyB, kKeyChars);
    form().bindText(accessEdit, accessBits, 8);
    connect(&okButton, &QPushButton::clicked, this, &ModifyKeyParamDialog::accept);
    ui::nameControls(*this);
}

void ModifyKeyParamDialog::accept() {
    takeIn();
    // Access bits that do not match their inverted copy would lock the sector for good.
    if (cardrules::hasMalformedAccessBytes(accessBits)) {
        ui::windowMessageBox(this, tr("控制字节的取反校验不符，写入后该扇区将永久锁死，请重新修改！"),
                             tr("警告"), ui::Buttons::Ok, ui::Icon::Exclamation);
        return;
    }
    if (accessBits != QStringLiteral("FF078069")) {
        const auto answer = ui::windowMessageBox(
            this, tr("缺省控制字节被修改，请确认是否正确！\n按<确定>确认修改，按<取消>重新修改"), tr("警告"),
            ui::Buttons::OkCancel, ui::Icon::None);
        if (answer != ui::Answer::Ok) return;
    }
    CDialog::accept();
}

} // namespace engines
