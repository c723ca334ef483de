#include "app/help_viewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

namespace app {

HelpViewer::HelpViewer()
    : HelpViewer(QCoreApplication::applicationDirPath(),
                 [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

HelpViewer::HelpViewer(QString programDir, Opener opener)
    : programDir_(std::move(programDir)), opener_(std::move(opener)) {}

QUrl HelpViewer::helpFile() const {
    // A file URL, not a command line: blanks and other characters in the
    // path reach the viewer intact.
    return QUrl::fromLocalFile(QDir(programDir_).filePath(QStringLiteral("RFhelp.chm")));
}

void HelpViewer::show() const {
    opener_(helpFile());
}

} // namespace app
