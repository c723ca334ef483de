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
    // Closing, with OK or otherwise, is refused while a long pass runs (ui/long_pass.h).
    void reject() override;
    bool passRunning() const { return passRunning_; }

protected:
    // What Enter does in a field (a focused button always takes Enter itself).
    // By default Qt presses the dialog's default button, and a dialog shown
    // without one makes its first button the default.
    enum class EnterInField {
        PressDefault,
        // A form without an OK or exit button: Enter runs the plain OK step.
        Close,
        // A form of reader actions: Enter starts none of them (a field may
        // still act on its own returnPressed).
        Nothing,
    };
    void setEnterInField(EnterInField what) { enterInField_ = what; }
    void keyPressEvent(QKeyEvent* event) override;

    Form& form() { return form_; }
    bool takeIn() { return form_.takeIn(); }
    void showMembers() { form_.showMembers(); }

private:
    friend class LongPass;

    Form form_;
    bool passRunning_ = false;
    EnterInField enterInField_ = EnterInField::PressDefault;
};

} // namespace ui
