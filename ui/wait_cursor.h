// The wait cursor for the length of a scope.
#pragma once

namespace ui {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Ends the wait early, e.g. before a message box reports the outcome.
    void restore();

private:
    bool active_ = true;
};

} // namespace ui
