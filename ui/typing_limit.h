// A limit on what the operator types into an edit, counted in the bytes the
// text takes in the reader's code page (GBK: two for a Chinese character).
// Unlike QLineEdit's maxLength it binds typing and pasting only: a text the
// program shows, say a block just read, stays whole, and the operator may
// still shorten it.
#pragma once

class QLineEdit;

namespace ui {

void limitTyping(QLineEdit& edit, int maxBytes);

// The limit set on the edit, 0 when there is none.
int typingLimit(const QLineEdit& edit);

} // namespace ui
