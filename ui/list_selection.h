// The line chosen in a list of single selection. A screen reader selects a
// line without making it the current one, and a line can be current without
// being selected: the selection is what the operator chose.
#pragma once

class QListWidget;

namespace ui {

// The row of the selected line, -1 when none is.
int selectedRow(const QListWidget& list);

} // namespace ui
