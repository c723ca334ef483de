/*
 * Tests ui::nameControls and ui::accessibilityGaps on dialogs built in code: nameControls gives
 * each buddied control its label's text as accessible name, and accessibilityGaps lists the
 * controls left without a name, out of Tab's reach, or showing a value their name does not read.
 * Each test builds the form, runs nameControls once, then checks names or the gap list.
 */
#include "gtest_printers.h"
#include "ui/accessibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Creates a W owned by parent, passing the other arguments before the parent as the Qt
// constructors take them, and sets the object name the gap list reports.
template <class W, class... Args> W* make(QWidget* parent, const char* name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
}

TEST(Accessibility, ControlsAreNamedAfterTheirLabels) {
    QDialog form;
    auto* sector = make<QLineEdit>(&form, "sectorEdit");
    make<QLabel>(&form, "sectorLabel", "&Sector:")->setBuddy(sector);
    auto* address = make<QLineEdit>(&form, "addressEdit");
    make<QLabel>(&form, "addressLabel", "设备地址:")->setBuddy(address);
    auto* bauds = make<QComboBox>(&form, "baudCombo");
    // The doubled ampersand is a literal & and the single one marks the mnemonic, so the expected
    // name keeps one & and drops the marker.
    make<QLabel>(&form, "baudLabel", "Baud && &Rate:")->setBuddy(bauds);
    auto* keys = make<QLineEdit>(&form, "keyEdit");
    // A name set beforehand is kept rather than replaced by the label's text.
    keys->setAccessibleName("Key of sector 0");
    make<QLabel>(&form, "keyLabel", "Key:")->setBuddy(keys);

    ui::nameControls(form);

    EXPECT_EQ(sector->accessibleName(), "Sector:");
    EXPECT_EQ(address->accessibleName(), "设备地址:");
    EXPECT_EQ(bauds->accessibleName(), "Baud & Rate:");
    EXPECT_EQ(keys->accessibleName(), "Key of sector 0");
    EXPECT_EQ(ui::accessibilityGaps(form), QStringList{});
}

TEST(Accessibility, GapsListUnnamedAndUnreachableControls) {
    QDialog form;
    auto* ports = make<QComboBox>(&form, "portCombo");
    ports->addItems({"USB ", "COM1"});
    ports->setEditable(true); // its inner edit is part of the combo, not a control of its own
    make<QLineEdit>(&form, "addressEdit")->hide(); // hidden controls count too
    // The button is named by its own text and the label is not a control, so neither appears among
    // the gaps.
    make<QPushButton>(&form, "okButton", "OK(&O)");
    make<QCheckBox>(&form, "rs485Box", "485方式通讯")->setFocusPolicy(Qt::ClickFocus);
    make<QListWidget>(&form, "resultList")->setAccessibleName("Results");
    make<QLabel>(&form, "note", "仅限于TR720A_485地址方式");

    ui::nameControls(form);

    EXPECT_EQ(ui::accessibilityGaps(form),
              (QStringList{"QComboBox portCombo: no name", "QLineEdit addressEdit: no name",
                           "QCheckBox rs485Box: not reachable by Tab"}));
}

TEST(Accessibility, ValueLabelsAreReadByTheirValue) {
    QDialog form;
    auto* serial = make<QLabel>(&form, "serialText", "0A1B2C3D");
    make<QLabel>(&form, "serialLabel", "Card SN：")->setBuddy(serial);
    auto* count = make<QLabel>(&form, "countText", "412");
    count->setAccessibleName("Good cards: 412");
    auto* hidden = make<QLabel>(&form, "statusText", "开始寻卡，请将卡放在读写器上。");
    hidden->setAccessibleName("Status");

    ui::nameControls(form);

    // The caption stays the value's label; the value names itself.
    EXPECT_EQ(serial->accessibleName(), "");
    // countText's name includes its value and is not reported, while statusText's name "Status"
    // leaves its text unread, so only statusText is.
    EXPECT_EQ(ui::accessibilityGaps(form), QStringList{"QLabel statusText: value not readable"});
    hidden->setText("");
    EXPECT_EQ(ui::accessibilityGaps(form), QStringList{}) << "an empty value hides nothing";
}

} // namespace
