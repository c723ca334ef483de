#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

namespace {

QString withoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i; // "&&" stands for one '&'
        plain += text[i];
    }
    return plain;
}

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The line edit of a combo box or the scroll bars of a list (or of a chart's
// view, any scroll area) are parts of that control, not controls of the form.
bool isPartOfControl(const QWidget* w, const QWidget& form) {
    for (const QWidget* p = w->parentWidget(); p && p != &form; p = p->parentWidget()) {
        if (isControl(p) || qobject_cast<const QAbstractScrollArea*>(p)) return true;
    }
    return false;
}

// The name the conventions allow: an explicit one, a button's own text, or
// the text of a label that has the control as its buddy. (Qt would fall back
// on e.g. a combo's current entry, which names nothing.)
QString nameOf(QWidget* w, const QWidget& form) {
    if (!w->accessibleName().trimmed().isEmpty()) return w->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().trimmed().isEmpty())
        return withoutMnemonic(button->text());
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->buddy() == w && !label->text().trimmed().isEmpty()) return withoutMnemonic(label->text());
    }
    return {};
}

} // namespace

void nameControls(QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        // A label that shows a value is named by the value; its caption
        // stays its label (the buddy makes the relation).
        if (buddy && buddy->accessibleName().isEmpty() && !qobject_cast<QLabel*>(buddy))
            buddy->setAccessibleName(withoutMnemonic(label->text()));
    }
}

QStringList accessibilityGaps(const QWidget& form) {
    QStringList gaps;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // An explicit name replaces the label's text: what it shows must be
        // in the name, or a screen reader cannot read it.
        const QString shown = withoutMnemonic(label->text()).trimmed();
        if (!label->accessibleName().isEmpty() && !shown.isEmpty() && label->textFormat() != Qt::RichText &&
            !label->accessibleName().contains(shown))
            gaps << QStringLiteral("QLabel ") + label->objectName() + QStringLiteral(": value not readable");
    }
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!isControl(w) || isPartOfControl(w, form)) continue;
        const QString who = QString::fromUtf8(w->metaObject()->className()) + u' ' + w->objectName();
        if (nameOf(w, form).isEmpty()) gaps << who + QStringLiteral(": no name");
        if (!(w->focusPolicy() & Qt::TabFocus)) gaps << who + QStringLiteral(": not reachable by Tab");
    }
    return gaps;
}

} // namespace ui
