#include "ui/file_chooser.h"

#include "ui/prompter.h"

namespace ui {

std::optional<QString> chooseFile(QWidget* owner, const FileRequest& request) {
    return Prompter::current().chooseFile(owner, request);
}

} // namespace ui
