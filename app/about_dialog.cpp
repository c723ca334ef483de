/*
 * Builds the About box with a 32-pixel icon spanning three rows on the left, three text lines in
 * the middle column and the OK button at the top right. The texts are filled in only when
 * initDialog runs, after the base class's own set-up. At that point the window title is also
 * replaced by the program title, so the title set in the constructor shows only until then.
 */
#include "app/about_dialog.h"

#include "app/resources.h"
#include "common/program_title.h"
#include "ui/accessibility.h"
#include "ui/message_boxes.h"

#include <QGridLayout>
#include <QIcon>

namespace app {

AboutDialog::AboutDialog(QWidget* parent) : CDialog(parent) {
    loadResources();
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About TAPLAB"));
    iconLabel.setPixmap(QIcon(QStringLiteral(":/icons/taplab.png")).pixmap(32, 32));
    iconLabel.setAlignment(Qt::AlignTop);
    okButton.setObjectName(QStringLiteral("okButton"));
    okButton.setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(&iconLabel, 0, 0, 3, 1);
    grid->addWidget(&versionLine, 0, 1);
    grid->addWidget(&noticeLine, 1, 1);
    grid->addWidget(&thirdLine, 2, 1);
    grid->addWidget(&okButton, 0, 2);
    grid->setHorizontalSpacing(16);
    // SetFixedSize holds the dialog at its layout's size hint, so it can't be resized and follows
    // the length of the texts set later.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(&okButton, &QPushButton::clicked, this, &AboutDialog::accept);
    ui::nameControls(*this);
}

void AboutDialog::initDialog() {
    CDialog::initDialog();
    versionLine.setText(tr("Q5 RF Reader DEMO,Version:V9.0.0.1"));
    noticeLine.setText(tr("A test bench for contactless card readers. Use at your own risk."));
    // The third line is emptied each time the dialog is initialised, leaving its grid row blank.
    thirdLine.clear();
    setWindowTitle(QString::fromUtf8(common::kProgramTitle));
}

} // namespace app
