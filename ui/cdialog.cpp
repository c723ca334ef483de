#include "ui/cdialog.h"

namespace ui {

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

void CDialog::initDialog() {
    showMembers();
}

void CDialog::accept() {
    if (takeIn()) QDialog::accept();
}

} // namespace ui
