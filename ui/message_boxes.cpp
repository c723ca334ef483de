/*
 * Each function builds a Message and hands it to the current prompter, returning the operator's
 * answer. Application boxes have no owner and always show the program title. Window boxes keep
 * their owner and the icon they are given.
 */
#include "ui/message_boxes.h"

#include "common/program_title.h"
#include "ui/prompter.h"

namespace ui {

Answer appMessageBox(const QString& text, Buttons buttons, Icon icon) {
    // An application box without an icon of its own gets the exclamation.
    const Icon shown = icon == Icon::None ? Icon::Exclamation : icon;
    return Prompter::current().showMessage(
        nullptr, {BoxKind::Application, QString::fromUtf8(common::kProgramTitle), shown, text, buttons});
}

void appNotice(const QString& text) {
    appMessageBox(text);
}

Answer windowMessageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
                        Icon icon) {
    // An empty caption, such as the default {}, shows the program title instead.
    const QString shown = caption.isEmpty() ? QString::fromUtf8(common::kProgramTitle) : caption;
    return Prompter::current().showMessage(owner, {BoxKind::Window, shown, icon, text, buttons});
}

void informationBox(QWidget* owner, const QString& text, const QString& caption) {
    windowMessageBox(owner, text, caption, Buttons::Ok, Icon::Information);
}

} // namespace ui
