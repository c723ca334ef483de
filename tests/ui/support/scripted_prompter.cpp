#include "scripted_prompter.h"

#include <optional>

#include <QDialog>

#include <algorithm>

namespace ui {

ScriptedPrompter::ScriptedPrompter() : previous_(Prompter::install(this)) {}

ScriptedPrompter::~ScriptedPrompter() {
    Prompter::install(previous_);
}

void ScriptedPrompter::queueAnswer(Answer answer) {
    answers_.push_back(answer);
}

void ScriptedPrompter::queueFile(const QString& path) {
    fileAnswers_.emplace_back(path);
}

void ScriptedPrompter::queueFileCancel() {
    fileAnswers_.emplace_back();
}

void ScriptedPrompter::queueModal(std::function<void(QDialog&)> handler) {
    handlers_.push_back(std::move(handler));
}

QStringList ScriptedPrompter::messageTexts() const {
    QStringList texts;
    for (const Message& message : messages_)
        texts << message.text;
    return texts;
}

Answer ScriptedPrompter::showMessage(QWidget*, const Message& message) {
    messages_.push_back(message);
    const auto offered = answersFor(message.buttons);
    if (answers_.empty()) return offered.front();
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (std::find(offered.begin(), offered.end(), answer) == offered.end())
        ADD_FAILURE() << "scripted answer is not a button of the box \"" << message.text.toStdString() << '"';
    return answer;
}

std::optional<QString> ScriptedPrompter::chooseFile(QWidget*, const FileRequest& request) {
    files_.push_back(request);
    if (fileAnswers_.empty()) return std::nullopt;
    const QString answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
}

int ScriptedPrompter::runModal(QDialog& dialog) {
    modalTitles_ << dialog.windowTitle();
    // Taken off the script before it runs, so that dialogs it opens get the next entries.
    std::function<void(QDialog&)> handler;
    if (!handlers_.empty()) {
        handler = std::move(handlers_.front());
        handlers_.pop_front();
    }
    // The first ending counts: a real dialog is gone once it ended, so
    // nothing the handler does afterwards can change its result.
    bool ended = false;
    int result = QDialog::Rejected;
    const auto connection = QObject::connect(&dialog, &QDialog::finished, [&ended, &result](int r) {
        if (ended) return;
        ended = true;
        result = r;
    });
    dialog.setResult(QDialog::Rejected);
    if (handler) handler(dialog);
    if (!ended) dialog.reject();
    QObject::disconnect(connection);
    return result;
}

} // namespace ui
