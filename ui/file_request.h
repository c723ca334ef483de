// What an open or save file chooser is asked for.
#pragma once

#include <QString>

namespace ui {

struct FileRequest {
    enum class Mode { Open, Save };

    Mode mode = Mode::Open;
    // Initial name; a pattern such as "*.key" lists only the files it matches.
    QString fileName;
    // Added to a name typed without an extension ("key" gives name.key).
    QString defaultSuffix;

    bool operator==(const FileRequest&) const = default;
};

} // namespace ui
