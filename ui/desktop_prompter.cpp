#include "ui/desktop_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Stop:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

} // namespace

std::unique_ptr<QMessageBox> DesktopPrompter::makeMessageBox(QWidget* owner, const Message& message) {
    // An application box is modal to whatever window the operator is in.
    QWidget* parent = owner ? owner : QApplication::activeWindow();
    auto box = std::make_unique<QMessageBox>(boxIcon(message.icon), message.caption, message.text,
                                             QMessageBox::NoButton, parent);
    for (Answer answer : answersFor(message.buttons))
        box->addButton(standardButton(answer));
    box->setDefaultButton(standardButton(answersFor(message.buttons).front()));
    box->setAccessibleName(message.caption);
    box->setAccessibleDescription(message.text);
    return box;
}

Answer DesktopPrompter::showMessage(QWidget* owner, const Message& message) {
    auto box = makeMessageBox(owner, message);
    const auto clicked = static_cast<QMessageBox::StandardButton>(box->exec());
    const auto answers = answersFor(message.buttons);
    for (Answer answer : answers) {
        if (standardButton(answer) == clicked) return answer;
    }
    return answers.front();
}

std::unique_ptr<QFileDialog> DesktopPrompter::makeFileDialog(QWidget* owner, const FileRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    const bool save = request.mode == FileRequest::Mode::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (request.fileName.contains(u'*') || request.fileName.contains(u'?'))
        dialog->setNameFilter(request.fileName);
    else if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

std::optional<QString> DesktopPrompter::chooseFile(QWidget* owner, const FileRequest& request) {
    auto dialog = makeFileDialog(owner, request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return dialog->selectedFiles().front();
}

int DesktopPrompter::runModal(QDialog& dialog) {
    return dialog.exec();
}

} // namespace ui
