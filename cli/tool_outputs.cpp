#include "cli/tool_outputs.h"

#include <QFileInfo>

#include <csignal>

namespace cli {

namespace {

// The file a path names: the link followed and the path made whole where the
// file exists, else the whole path of the file to be created.
QString fileOf(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

} // namespace

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

std::optional<QString> outputsApart(const std::vector<std::pair<QString, QString>>& outputs) {
    for (auto a = outputs.begin(); a != outputs.end(); ++a) {
        if (a->second.isEmpty() || a->second == u"-") continue;
        for (auto b = outputs.begin(); b != a; ++b) {
            if (b->second.isEmpty() || b->second == u"-") continue;
            if (fileOf(a->second) == fileOf(b->second))
                return QStringLiteral("%1 and %2 name the same file %3: give each its own")
                    .arg(b->first, a->first, a->second);
        }
    }
    return std::nullopt;
}

} // namespace cli
