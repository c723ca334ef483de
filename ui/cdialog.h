// Base of the program's dialogs: members bound to fields (form.h), shown when
// the dialog starts and taken in by the plain OK step.
#pragma once

#include "ui/form.h"

#include <QDialog>

namespace ui {

class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(QWidget* parent = nullptr);

    // Runs just before the dialog is shown (execModal). Dialogs that fill
    // lists or read the reader first override it and then call this one,
    // which shows the members.
    virtual void initDialog();

    // The plain OK step: take the fields in and close only when every one
    // passed; otherwise the dialog stays open with the focus on the field.
    // An OK with its own handler calls done(Accepted) itself instead.
    void accept() override;

protected:
    // For a form without an OK or exit button: Enter in a field runs the
    // plain OK step (a focused button still takes Enter itself).
    void closeOnEnter() { closeOnEnter_ = true; }
    void keyPressEvent(QKeyEvent* event) override;

    Form& form() { return form_; }
    bool takeIn() { return form_.takeIn(); }
    void showMembers() { form_.showMembers(); }

private:
    Form form_;
    bool closeOnEnter_ = false;
};

} // namespace ui
