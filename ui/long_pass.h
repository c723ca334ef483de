// A pass over a card's sectors, which takes a while on a slow line. For its
// length the dialog's buttons are disabled and the dialog refuses to close, so
// that no second action starts mid-pass; the bar counts the sectors done and
// the window repaints after each one.
#pragma once

#include <QList>
#include <QPointer>
#include <QProgressBar>

class QAbstractButton;

namespace ui {

class CDialog;

// The bar of a dialog's long passes, `format` in QProgressBar's terms ("%v of
// %m sectors"): hidden between passes, its place in the layout kept.
class PassBar : public QProgressBar {
    Q_OBJECT

public:
    PassBar(const QString& format, QWidget* parent);
};

class LongPass {
public:
    // The bar shows "0 of steps" at once.
    LongPass(CDialog& dialog, QProgressBar& bar, int steps);
    ~LongPass();
    LongPass(const LongPass&) = delete;
    LongPass& operator=(const LongPass&) = delete;

    // `done` steps are behind: the bar says so and the window is repainted.
    void stepDone(int done);

private:
    CDialog& dialog_;
    QProgressBar& bar_;
    QList<QPointer<QAbstractButton>> disabled_;
};

} // namespace ui
