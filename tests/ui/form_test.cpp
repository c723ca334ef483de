/*
 * Tests ui::Form, which binds edits, check boxes, radio groups and combo boxes to members:
 * showMembers writes each member into its widget and takeIn reads them back in binding order,
 * converting and range-checking each. FormFields holds five text fields, FormFailure runs one
 * failing text per case against them, and FormChoices round-trips the other controls. Failures are
 * observed through the ScriptedPrompter's record of message boxes.
 */
#include "common/program_title.h"
#include "scripted_prompter.h"
#include "ui/form.h"
#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ui::Message;

// The box a failing field raises: an application box under the program title, with the exclamation
// icon and only OK.
Message standardMessage(const char* text) {
    return {ui::BoxKind::Application, QString::fromUtf8(common::kProgramTitle), ui::Icon::Exclamation,
            QString::fromUtf8(text), ui::Buttons::Ok};
}

// Five number and text fields in form order, each with the member it had
// before and a valid new text.
class FormFields : public testing::Test {
protected:
    // Binds in form order, shows the old members, then types the valid new texts, so every test
    // starts with fields and members differing.
    FormFields() {
        form.bindInt(countEdit, count);
        form.bindInt(sectorEdit, sector, 0, 39);
        form.bindByte(addressEdit, address);
        form.bindUnsigned(brightnessEdit, brightness, 0, 15);
        form.bindText(keyEdit, key, 12);
        form.showMembers();
        countEdit.setText("8");
        sectorEdit.setText("39");
        addressEdit.setText("255");
        brightnessEdit.setText("15");
        keyEdit.setText("A1B2C3D4E5F6");
    }

    // The members as text, in form order.
    QStringList members() const {
        return {QString::number(count), QString::number(sector), QString::number(address),
                QString::number(brightness), key};
    }

    ui::ScriptedPrompter prompter;
    QWidget window;
    QLineEdit countEdit{&window};
    QLineEdit sectorEdit{&window};
    QLineEdit addressEdit{&window};
    QLineEdit brightnessEdit{&window};
    QLineEdit keyEdit{&window};
    // Indexed by Failure::field, so its order must match the binding order above.
    std::vector<QLineEdit*> edits{&countEdit, &sectorEdit, &addressEdit, &brightnessEdit, &keyEdit};
    int count = 1;
    int sector = 2;
    std::uint8_t address = 3;
    unsigned brightness = 4;
    QString key = "FFFFFFFFFFFF";
    // Declared after the widgets and members it binds, so it is built after them and destroyed
    // before them.
    ui::Form form;
    const QStringList before{"1", "2", "3", "4", "FFFFFFFFFFFF"};
    const QStringList after{"8", "39", "255", "15", "A1B2C3D4E5F6"};
};

TEST_F(FormFields, ShowMembersWritesEveryField) {
    form.showMembers();
    EXPECT_EQ(countEdit.text(), "1");
    EXPECT_EQ(addressEdit.text(), "3");
    EXPECT_EQ(keyEdit.text(), "FFFFFFFFFFFF");
}

TEST_F(FormFields, TakesInEveryFieldWhenAllPass) {
    EXPECT_TRUE(form.takeIn());
    EXPECT_EQ(members(), after);
    EXPECT_TRUE(prompter.messages().empty());
}

struct Failure {
    int field;        // index in form order
    const char* text; // typed into it
    const char* message;
    const char* member; // what the failing field's member holds afterwards
};

class FormFailure : public FormFields, public testing::WithParamInterface<Failure> {};

TEST_P(FormFailure, StopsAtTheFirstFailingField) {
    const Failure& f = GetParam();
    edits[static_cast<std::size_t>(f.field)]->setText(QString::fromUtf8(f.text));

    EXPECT_FALSE(form.takeIn());

    ASSERT_EQ(prompter.messages(), std::vector<Message>{standardMessage(f.message)});
    // Fields ahead of the failing one are already taken in, the failing one holds what its case
    // says, and later fields keep their old values; for a failure at field 1 with member "40" this
    // expects 8, 40, 3, 4, FFFFFFFFFFFF.
    QStringList expected = after.mid(0, f.field) + QStringList{f.member} + before.mid(f.field + 1);
    EXPECT_EQ(members(), expected);
    // The failing field gets the focus with all of its text selected, ready to be retyped.
    EXPECT_EQ(window.focusWidget(), edits[static_cast<std::size_t>(f.field)]);
    EXPECT_EQ(edits[static_cast<std::size_t>(f.field)]->selectedText(), QString::fromUtf8(f.text));
}

// The integer field gives its conversion message for letters, empty text and overflow; the byte
// field gives its range message even for text that is no number; the unsigned field has a separate
// message for a minus sign; the text field keeps an overlong text but still fails.
INSTANTIATE_TEST_SUITE_P(Fields, FormFailure,
                         testing::Values(
                             // A text that does not convert keeps the previous value.
                             Failure{0, "abc", "请键入一个整数。", "1"},
                             Failure{0, "", "请键入一个整数。", "1"},
                             Failure{0, "99999999999", "请键入一个整数。", "1"},
                             // A number that converts but is out of range stays stored.
                             Failure{1, "40", "“请填入一个在0和39之间的整数。”", "40"},
                             Failure{1, "-1", "“请填入一个在0和39之间的整数。”", "-1"},
                             Failure{1, "4x", "请键入一个整数。", "2"},
                             // Anything a byte cannot hold keeps the previous value.
                             Failure{2, "256", "“请填入一个在0和255之间的整数。”", "3"},
                             Failure{2, "-1", "“请填入一个在0和255之间的整数。”", "3"},
                             Failure{2, "x", "“请填入一个在0和255之间的整数。”", "3"},
                             Failure{3, "-3", "“请填入一个正整数。”", "4"},
                             Failure{3, "16", "“请填入一个在0和15之间的整数。”", "16"},
                             Failure{4, "A1B2C3D4E5F6A", "“请填入不多于12个的字符。”", "A1B2C3D4E5F6A"}));

// takeIn stops at the first failure, so the address field's 999 raises no second box.
TEST_F(FormFields, OnlyTheFirstOfSeveralFailuresIsReported) {
    sectorEdit.setText("x");
    addressEdit.setText("999");

    EXPECT_FALSE(form.takeIn());

    EXPECT_EQ(prompter.messageTexts(), QStringList{"请键入一个整数。"});
    EXPECT_EQ(window.focusWidget(), &sectorEdit);
}

// Check boxes, radio groups and lists: what the form shows comes back unchanged.
class FormChoices : public testing::Test {
protected:
    FormChoices() {
        ports.addItems({"USB ", "COM1", "COM2", "COM3"});
        ports.setEditable(true);
        bauds.addItems({"1200", "2400", "4800"});
        form.bindCheck(rs485Box, rs485);
        form.bindRadio({&first, &second, &third}, mode);
        form.bindComboIndex(ports, port);
        form.bindComboIndex(bauds, baud);
    }

    QWidget window;
    QCheckBox rs485Box{&window};
    QRadioButton first{&window};
    QRadioButton second{&window};
    QRadioButton third{&window};
    QComboBox ports{&window};
    QComboBox bauds{&window};
    int rs485 = 0;
    int mode = 0;
    int port = 0;
    int baud = 0;
    ui::Form form;
};

TEST_F(FormChoices, RoundTripsEveryState) {
    struct Values {
        int rs485, mode, port, baud;
    };
    // The members are overwritten with 99 before each takeIn, so only the widgets carry the values
    // back: -1 means no radio button or list item chosen, and a check state of 2 returns as 2.
    for (Values v : {Values{1, 2, 3, 1}, Values{0, -1, -1, -1}, Values{2, 0, 0, 2}}) {
        rs485 = v.rs485;
        mode = v.mode;
        port = v.port;
        baud = v.baud;
        form.showMembers();
        rs485 = mode = port = baud = 99;

        EXPECT_TRUE(form.takeIn());

        EXPECT_EQ(rs485, v.rs485);
        EXPECT_EQ(mode, v.mode);
        EXPECT_EQ(port, v.port);
        EXPECT_EQ(baud, v.baud);
    }
}

TEST_F(FormChoices, TextTypedIntoAListWithAnEditFieldIsNoSelection) {
    port = 2;
    form.showMembers();
    // Text typed into the combo's edit that matches no item reads back as -1 and adds no item;
    // text equal to an item gives that item's index.
    ports.lineEdit()->setText("COM9");
    EXPECT_TRUE(form.takeIn());
    EXPECT_EQ(port, -1);
    EXPECT_EQ(ports.count(), 4); // nothing was added to the list

    ports.lineEdit()->setText("COM2");
    EXPECT_TRUE(form.takeIn());
    EXPECT_EQ(port, 2);
}

} // namespace
