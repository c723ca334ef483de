// Opens the help file that ships beside the program in the system's viewer
// for it. The opener is replaceable so that tests see the file without
// starting anything.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace app {

class HelpViewer {
public:
    using Opener = std::function<bool(const QUrl&)>;

    // The program's folder and the desktop's default viewer.
    HelpViewer();
    HelpViewer(QString programDir, Opener opener);

    QUrl helpFile() const;
    // Whether a viewer started is not checked: the help is a convenience.
    void show() const;

private:
    QString programDir_;
    Opener opener_;
};

} // namespace app
