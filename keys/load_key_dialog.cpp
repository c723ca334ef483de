#include "keys/load_key_dialog.h"

#include <QApplication>
#include <QKeyEvent>

namespace keys {

LoadKeyDialog::LoadKeyDialog(QWidget* parent)
    : LoadKeyDialogBase(parent, {"loadKeyDialog",
                                 0,
                                 "%02d",
                                 {tr("Key Mode1"), tr("Key Mode2"), tr("Key Mode3")},
                                 true,
                                 "Length of the Key is 12!",
                                 "Only Limits to M1 "}) {
    qApp->installEventFilter(this);
}

LoadKeyDialog::~LoadKeyDialog() {
    qApp->removeEventFilter(this);
}

bool LoadKeyDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    for (const QuickKey& quick : kQuickKeys)
        if (key->key() == quick.shortcut) fillWith(quick);
    return false;
}

} // namespace keys
