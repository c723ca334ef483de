// The About box: the program's name and version and a notice line.
#pragma once

#include "ui/cdialog.h"

#include <QLabel>
#include <QPushButton>

namespace app {

class AboutDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    void initDialog() override;

    QLabel iconLabel{this};
    QLabel versionLine{this};
    QLabel noticeLine{this};
    QLabel thirdLine{this};
    QPushButton okButton{tr("OK"), this};
};

} // namespace app
