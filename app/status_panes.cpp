#include "app/status_panes.h"

#include <QLabel>

namespace app {

namespace {

// The blanks reserve room for the longer texts written later.
constexpr std::array<const char*, StatusPanes::kPaneCount> kDefaultTexts{
    "Ready",
    "Please select port,Baud Rate ",
    "Current Card Type:MIFARE ONE    ",
    "Card SN:                      ",
    "Software Version:" TAPLAB_VERSION, // the project's version, set by the build
    "Reader Version:",
};

} // namespace

StatusPanes::StatusPanes(QWidget* parent) : QStatusBar(parent) {
    for (int i = 0; i < kPaneCount; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kDefaultTexts[static_cast<std::size_t>(i)]), this);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panes_[static_cast<std::size_t>(i)] = label;
        if (i == 0) {
            label->setMinimumWidth(kPromptMinWidth);
            addWidget(label, 1); // prompts cover this pane only
        } else {
            // Sized to the default text; a longer text widens the pane rather than being cut.
            label->setMinimumWidth(label->sizeHint().width());
            addPermanentWidget(label);
        }
    }
}

QLabel* StatusPanes::pane(int pane) const {
    return pane >= 0 && pane < kPaneCount ? panes_[static_cast<std::size_t>(pane)] : nullptr;
}

void StatusPanes::setPaneText(int index, const QString& text) {
    if (QLabel* label = pane(index)) label->setText(text);
}

QString StatusPanes::paneText(int index) const {
    if (index == 0 && !currentMessage().isEmpty()) return currentMessage();
    const QLabel* label = pane(index);
    return label ? label->text() : QString();
}

} // namespace app
