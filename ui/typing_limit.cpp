#include "ui/typing_limit.h"

#include "common/gbk_text.h"

#include <QLineEdit>
#include <QValidator>

namespace ui {

namespace {

std::size_t bytesOf(const QString& text) {
    return common::gbkLength(text.toStdString());
}

// Refuses an edit of the operator's that would make the text longer than the
// limit, unless the text was already longer (then it may only get shorter).
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit& edit, int maxBytes) : QValidator(&edit), edit_(edit), maxBytes_(maxBytes) {
        // textChanged also follows setText(): what the program shows counts.
        connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { held_ = bytesOf(text); });
        held_ = bytesOf(edit.text());
    }

    State validate(QString& input, int&) const override {
        // setText() clears the modified flag before the text is validated:
        // what the program shows is never refused.
        if (!edit_.isModified()) return Acceptable;
        const std::size_t bytes = bytesOf(input);
        return bytes <= static_cast<std::size_t>(maxBytes_) || bytes <= held_ ? Acceptable : Invalid;
    }

    int maxBytes() const { return maxBytes_; }

private:
    const QLineEdit& edit_;
    int maxBytes_;
    std::size_t held_ = 0;
};

} // namespace

void limitTyping(QLineEdit& edit, int maxBytes) {
    if (auto* old = dynamic_cast<const TypingLimit*>(edit.validator())) delete old;
    edit.setValidator(new TypingLimit(edit, maxBytes));
}

int typingLimit(const QLineEdit& edit) {
    const auto* limit = dynamic_cast<const TypingLimit*>(edit.validator());
    return limit ? limit->maxBytes() : 0;
}

} // namespace ui
