#include "gtest_printers.h"
#include "ui/upper_case.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(UpperCase, TypedAndPastedLettersBecomeUpperCase) {
    QLineEdit edit;
    ui::makeUpperCase(edit);

    QTest::keyClicks(&edit, "5e2d9c417a0b");
    EXPECT_EQ(edit.text(), "5E2D9C417A0B");

    edit.clear();
    edit.insert("ab-cd"); // as a paste inserts
    EXPECT_EQ(edit.text(), "AB-CD");

    edit.setText("ab"); // the program's own text stays as it is
    EXPECT_EQ(edit.text(), "ab");
}

TEST(UpperCase, KeepsTheMaximumLength) {
    QLineEdit edit;
    edit.setMaxLength(6);
    ui::makeUpperCase(edit);

    QTest::keyClicks(&edit, "abcdefgh");
    EXPECT_EQ(edit.text(), "ABCDEF");

    edit.clear();
    edit.insert("straße!"); // ß has no single upper-case letter and stays one character
    EXPECT_EQ(edit.text(), "STRAßE");
}

} // namespace
