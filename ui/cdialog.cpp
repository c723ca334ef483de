#include "ui/cdialog.h"

#include <QKeyEvent>

namespace ui {

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

void CDialog::initDialog() {
    showMembers();
}

void CDialog::accept() {
    if (!passRunning_ && takeIn()) QDialog::accept();
}

void CDialog::reject() {
    if (!passRunning_) QDialog::reject();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (enterInField_ == EnterInField::Close) {
            accept();
            return;
        }
        if (enterInField_ == EnterInField::Nothing) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
