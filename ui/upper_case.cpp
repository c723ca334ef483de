#include "ui/upper_case.h"

#include <QLineEdit>

namespace ui {

void makeUpperCase(QLineEdit& edit) {
    // textEdited comes only from the operator, never from setText().
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit](const QString& text) {
        QString upper = text;
        // Character by character, so that no letter turns into two and the
        // text keeps its length.
        for (QChar& c : upper)
            c = c.toUpper();
        if (upper == text) return;
        const int cursor = edit.cursorPosition();
        edit.setText(upper);
        edit.setCursorPosition(cursor);
    });
}

} // namespace ui
