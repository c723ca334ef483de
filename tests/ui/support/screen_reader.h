// What a screen reader does to a control, through Qt's accessibility
// interface, as it does over AT-SPI: no mouse click, no key press.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

// A radio button's or a check box's one action, Toggle.
inline void toggleAsScreenReader(QAbstractButton& button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << actions->actionNames().join(u',').toStdString();
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// A line of a list, selected as a screen reader selects it: by the line's
// Toggle action, which does not make it the current line.
inline void selectRowAsScreenReader(QWidget& list, int row) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    QAccessibleInterface* line = accessible->tableInterface()->cellAt(row, 0);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->actionInterface(), nullptr);
    line->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// The name a screen reader reads of a control.
inline QString accessibleName(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}
