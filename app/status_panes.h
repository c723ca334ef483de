// The main window's status bar: pane 0 for prompts and "Ready", then the port,
// the card type, the card's serial number, the software version and the
// reader's version.
#pragma once

#include <QStatusBar>

#include <array>

class QLabel;

namespace app {

class StatusPanes : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kPaneCount = 6;
    static constexpr int kPromptMinWidth = 200;

    explicit StatusPanes(QWidget* parent = nullptr);

    // Panes off the bar are ignored.
    void setPaneText(int pane, const QString& text);
    // Pane 0 gives the prompt while one is shown.
    QString paneText(int pane) const;
    QLabel* pane(int pane) const;

private:
    std::array<QLabel*, kPaneCount> panes_{};
};

} // namespace app
