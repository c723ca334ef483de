#include "ui/long_pass.h"

#include "ui/cdialog.h"
#include "ui/pump.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace ui {

PassBar::PassBar(const QString& format, QWidget* parent) : QProgressBar(parent) {
    setObjectName(QStringLiteral("passBar"));
    setAccessibleName(tr("Progress"));
    setFormat(format);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

LongPass::LongPass(CDialog& dialog, QProgressBar& bar, int steps) : dialog_(dialog), bar_(bar) {
    // Only the buttons enabled now: the others stay as the dialog left them.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isEnabled()) continue;
        button->setEnabled(false);
        disabled_ << button;
    }
    dialog_.passRunning_ = true;
    bar_.setRange(0, steps);
    bar_.setValue(0);
    bar_.show();
    pumpOneMessage();
}

LongPass::~LongPass() {
    for (const QPointer<QAbstractButton>& button : disabled_)
        if (button) button->setEnabled(true);
    dialog_.passRunning_ = false;
    bar_.hide();
}

void LongPass::stepDone(int done) {
    bar_.setValue(done);
    pumpOneMessage();
}

} // namespace ui
