// The standard open and save file choosers, through the current prompter.
#pragma once

#include "ui/file_request.h"

#include <QString>

#include <optional>

class QWidget;

namespace ui {

// The chosen full path, or nothing when the operator cancelled. A save
// chooser asks before an existing file is replaced.
std::optional<QString> chooseFile(QWidget* owner, const FileRequest& request);

} // namespace ui
