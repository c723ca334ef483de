// What a message box shows and what the operator answered. The prompter
// (prompter.h) turns a Message into a box, or into a record in tests.
#pragma once

#include <QString>

#include <vector>

namespace ui {

// An application box belongs to the program (caption: the application title);
// a window box belongs to the window that shows it.
enum class BoxKind { Application, Window };

enum class Icon { None, Information, Exclamation, Stop, Question };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
    BoxKind kind = BoxKind::Application;
    QString caption;
    Icon icon = Icon::None;
    QString text;
    Buttons buttons = Buttons::Ok;

    bool operator==(const Message&) const = default;
};

// The answers a set of buttons offers, left to right.
std::vector<Answer> answersFor(Buttons buttons);

} // namespace ui
