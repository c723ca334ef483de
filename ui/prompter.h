// The one seam between the dialogs and the operator's answers: message boxes,
// file choosers and modal dialogs all go through the current prompter. The
// program uses the desktop prompter; tests install one that records and
// answers from a script, so no window is ever shown.
#pragma once

#include "ui/file_request.h"
#include "ui/message.h"

#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace ui {

class Prompter {
public:
    virtual ~Prompter() = default;

    // owner is null for application boxes.
    virtual Answer showMessage(QWidget* owner, const Message& message) = 0;
    // The chosen path, or nothing when the operator cancelled.
    virtual std::optional<QString> chooseFile(QWidget* owner, const FileRequest& request) = 0;
    // Runs the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int runModal(QDialog& dialog) = 0;

    static Prompter& current();
    // Makes prompter current and returns the one it replaces; null brings back
    // the desktop prompter.
    static Prompter* install(Prompter* prompter);
};

} // namespace ui
