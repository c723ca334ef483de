// The prompter of the running program: real message boxes, file choosers and
// modal dialogs.
#pragma once

#include "ui/prompter.h"

#include <memory>

class QFileDialog;
class QMessageBox;

namespace ui {

class DesktopPrompter : public Prompter {
public:
    Answer showMessage(QWidget* owner, const Message& message) override;
    std::optional<QString> chooseFile(QWidget* owner, const FileRequest& request) override;
    int runModal(QDialog& dialog) override;

    // The box as the operator will see it; screen readers get the caption as
    // its name and the text as its description.
    static std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const Message& message);
    static std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileRequest& request);
};

} // namespace ui
