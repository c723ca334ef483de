// For timing the start: once the main window is up, print how long the
// process took to get there and leave.
#pragma once

namespace app {

// Milliseconds from the start of this process, as the kernel recorded it
// (clock-tick resolution, 10 ms on most systems).
double millisecondsSinceProcessStart();

// Once the event loop runs, prints "main window shown after <ms> ms" on
// standard output and quits the program without the exit question.
void exitWhenShown();

} // namespace app
