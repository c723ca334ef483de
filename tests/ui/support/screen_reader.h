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

// The name and the value a screen reader reads of a control.
inline QString accessibleName(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}
