// The chart window of a soak test (the Automatic Test, the Intensify Test):
// good and faulty per minute, the time each pass took, a summary a screen
// reader reads, and the results exported as CSV. ResultsChart is what a test
// dialog holds: the series it adds its passes to, and the window its button opens.
#pragma once

#include "engines/results_series.h"

#include <QChartView>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>

namespace engines {

// What a test counts, in its own words.
struct ResultsTexts {
    QString title;          // of the window
    QString summary;        // %1 good, %2 faulty, %3 the time: "%1 good, %2 faulty in %3"
    QString good;           // the lines' names: "Good cards"
    QString bad;            // "Faulty cards"
    QString perMinute;      // the counts' axis (per minute): "Cards"
    QString countsChart;    // the charts' accessible names: "Good and faulty cards per minute"
    QString durationsChart; // "Time per pass"
    const char* goodColumn; // the CSV's columns: "good"
    const char* badColumn;  // "faulty"
};

class ResultsWindow : public QDialog {
    Q_OBJECT

public:
    // At most this many passes are drawn, the latest; the CSV has them all.
    static constexpr int kDrawnPasses = 500;

    ResultsWindow(const ResultsSeries& series, const ResultsTexts& texts, QWidget* parent);

    // Draws what the series gained since the last time.
    void refresh();
    // "412 good, 3 faulty in 7 minutes".
    QString summary() const;

    QLabel summaryLabel{this};
    QChartView countsView{this};
    QChartView durationsView{this};
    QPushButton exportButton{tr("&Export CSV..."), this};
    QPushButton closeButton{tr("&Close"), this};
    // Per minute: x the minute (1 the first), y the count. Per pass: x its number, y milliseconds.
    QLineSeries* goodLine = nullptr;
    QLineSeries* badLine = nullptr;
    QLineSeries* durationLine = nullptr;

private:
    void exportCsv();
    void restart();

    const ResultsSeries& series_;
    ResultsTexts texts_;
    QValueAxis* minuteAxis_ = nullptr;
    QValueAxis* countAxis_ = nullptr;
    QValueAxis* passAxis_ = nullptr;
    QValueAxis* durationAxis_ = nullptr;
    int generation_ = -1;
    std::int64_t drawnPasses_ = 0; // the number of the last pass drawn
};

class ResultsChart {
public:
    // The window closes when `owner` ends.
    ResultsChart(QDialog& owner, ResultsTexts texts);

    void start(const QDateTime& at);
    void add(const QDateTime& began, const QDateTime& ended, int good, int bad);
    // Opens the window, or brings it to the front.
    void show();

    const ResultsSeries& series() const { return series_; }
    // Null until first shown.
    ResultsWindow* window() const { return window_; }

private:
    // At most five times a second, however fast the passes come: a test on
    // the emulated reader makes thousands a second.
    void refresh();
    void redraw();

    QDialog& owner_;
    ResultsTexts texts_;
    ResultsSeries series_;
    QPointer<ResultsWindow> window_;
    QElapsedTimer sinceRedraw_;
    QTimer pendingRedraw_;
};

} // namespace engines
