// The operator of a test: records every message box, file chooser and modal
// dialog, and answers them from a script, without showing a window.
// Constructing one makes it the current prompter until it is destroyed.
#pragma once

#include "gtest_printers.h"
#include "ui/prompter.h"

#include <QDialog>

#include <QStringList>

#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace ui {

class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // The next message box gets this answer. Unscripted boxes get their first button.
    void queueAnswer(Answer answer);
    // The next file chooser returns this path. Unscripted choosers are cancelled.
    void queueFile(const QString& path);
    void queueFileCancel();
    // The next modal dialog is handed to handler, which plays the operator:
    // it fills fields and clicks buttons. A dialog the handler leaves open is
    // then closed as cancelled; unscripted dialogs are cancelled at once.
    void queueModal(std::function<void(QDialog&)> handler);
    template <class D, class F> void queueModal(F handler);

    const std::vector<Message>& messages() const { return messages_; }
    QStringList messageTexts() const;
    const std::vector<FileRequest>& fileRequests() const { return files_; }
    // Window titles of the dialogs run, in order.
    const QStringList& modalTitles() const { return modalTitles_; }
    // Script entries nobody used.
    std::size_t unused() const { return answers_.size() + fileAnswers_.size() + handlers_.size(); }

    Answer showMessage(QWidget* owner, const Message& message) override;
    std::optional<QString> chooseFile(QWidget* owner, const FileRequest& request) override;
    int runModal(QDialog& dialog) override;

private:
    Prompter* previous_;
    std::deque<Answer> answers_;
    std::deque<QString> fileAnswers_; // a null text cancels the chooser
    std::deque<std::function<void(QDialog&)>> handlers_;
    std::vector<Message> messages_;
    std::vector<FileRequest> files_;
    QStringList modalTitles_;
};

template <class D, class F> void ScriptedPrompter::queueModal(F handler) {
    queueModal([handler = std::move(handler)](QDialog& dialog) {
        auto* typed = dynamic_cast<D*>(&dialog);
        if (!typed) {
            ADD_FAILURE() << "a modal dialog of another class ran: " << dialog.metaObject()->className();
            return;
        }
        handler(*typed);
    });
}

} // namespace ui
