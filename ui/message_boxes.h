// The program's two kinds of message box, both shown through the current prompter.
#pragma once

#include "ui/message.h"

class QWidget;

namespace ui {

// Caption: the program's title. A box shown without an icon of its own
// gets the exclamation icon, hence the default.
Answer appMessageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::Exclamation);
// An application box with OK alone, whose answer tells nothing.
void appNotice(const QString& text);

// A box of the owner window with the caption and icon the call gives; an
// empty caption shows the program's title.
Answer windowMessageBox(QWidget* owner, const QString& text, const QString& caption = {},
                        Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// The dialogs' usual report: a window box with the information icon and OK.
void informationBox(QWidget* owner, const QString& text,
                    const QString& caption = QStringLiteral("Information"));

} // namespace ui
