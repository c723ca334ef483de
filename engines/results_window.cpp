#include "engines/results_window.h"

#include "common/whole_file.h"
#include "ui/accessibility.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"

#include <QChart>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace engines {

namespace {

constexpr int kRedrawMs = 200;

QString elapsedText(qint64 ms) {
    const qint64 minutes = ms / ResultsSeries::kMinuteMs;
    if (minutes == 0) {
        const qint64 seconds = ms / 1000;
        return seconds == 1 ? ResultsWindow::tr("1 second") : ResultsWindow::tr("%1 seconds").arg(seconds);
    }
    return minutes == 1 ? ResultsWindow::tr("1 minute") : ResultsWindow::tr("%1 minutes").arg(minutes);
}

QValueAxis* addAxis(QChart& chart, Qt::Alignment side, const QString& title) {
    auto* axis = new QValueAxis(&chart);
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%d"));
    chart.addAxis(axis, side);
    return axis;
}

// The view takes the chart; the empty one it was made with is ours to delete.
void setChart(QChartView& view, QChart* chart) {
    QChart* empty = view.chart();
    view.setChart(chart);
    delete empty;
}

QLineSeries* addLine(QChart& chart, const QString& name, QValueAxis* x, QValueAxis* y) {
    auto* line = new QLineSeries(&chart);
    line->setName(name);
    line->setPointsVisible(true);
    chart.addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    return line;
}

// Whole numbers on the axis: one tick each while there are few, round steps beyond.
void setWholeRange(QValueAxis& axis, double low, double high) {
    axis.setRange(low, std::max(high, low + 1));
    if (axis.max() - axis.min() <= 10)
        axis.setTickCount(static_cast<int>(axis.max() - axis.min()) + 1);
    else
        axis.applyNiceNumbers();
}

} // namespace

ResultsWindow::ResultsWindow(const ResultsSeries& series, const ResultsTexts& texts, QWidget* parent)
    : QDialog(parent), series_(series), texts_(texts) {
    setWindowTitle(texts.title);
    setObjectName(QStringLiteral("resultsWindow"));
    summaryLabel.setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summaryLabel.setFocusPolicy(Qt::StrongFocus); // a screen reader's user reaches it with Tab
    summaryLabel.setAccessibleDescription(tr("Summary of the results"));
    countsView.setObjectName(QStringLiteral("countsView"));
    durationsView.setObjectName(QStringLiteral("durationsView"));
    exportButton.setObjectName(QStringLiteral("exportButton"));
    closeButton.setObjectName(QStringLiteral("closeButton"));
    countsView.setAccessibleName(texts.countsChart);
    durationsView.setAccessibleName(texts.durationsChart);

    auto* counts = new QChart;
    counts->setTitle(texts.countsChart);
    minuteAxis_ = addAxis(*counts, Qt::AlignBottom, tr("Minute"));
    countAxis_ = addAxis(*counts, Qt::AlignLeft, texts.perMinute);
    goodLine = addLine(*counts, texts.good, minuteAxis_, countAxis_);
    badLine = addLine(*counts, texts.bad, minuteAxis_, countAxis_);
    setChart(countsView, counts);
    auto* durations = new QChart;
    durations->setTitle(texts.durationsChart);
    passAxis_ = addAxis(*durations, Qt::AlignBottom, tr("Pass"));
    durationAxis_ = addAxis(*durations, Qt::AlignLeft, tr("Milliseconds"));
    durationLine = addLine(*durations, texts.durationsChart, passAxis_, durationAxis_);
    durations->legend()->hide();
    setChart(durationsView, durations);
    for (QChartView* view : {&countsView, &durationsView}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(520, 240);
        view->setFocusPolicy(Qt::StrongFocus);
    }

    auto* top = new QVBoxLayout(this);
    top->addWidget(&summaryLabel);
    top->addWidget(&countsView, 1);
    top->addWidget(&durationsView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&exportButton);
    buttons->addWidget(&closeButton);
    top->addLayout(buttons);

    connect(&exportButton, &QPushButton::clicked, this, &ResultsWindow::exportCsv);
    connect(&closeButton, &QPushButton::clicked, this, &ResultsWindow::close);
    refresh();
    ui::nameControls(*this);
}

QString ResultsWindow::summary() const {
    return texts_.summary.arg(series_.good()).arg(series_.bad()).arg(elapsedText(series_.elapsedMs()));
}

void ResultsWindow::restart() {
    goodLine->clear();
    badLine->clear();
    durationLine->clear();
    drawnPasses_ = 0;
    generation_ = series_.generation();
}

void ResultsWindow::refresh() {
    if (generation_ != series_.generation()) restart();

    // The minutes: the last one drawn may have counted more since, the others are new.
    const std::vector<MinuteCounts>& minutes = series_.perMinute();
    for (auto i = static_cast<std::size_t>(std::max(0, static_cast<int>(goodLine->count()) - 1));
         i < minutes.size(); ++i) {
        const auto x = static_cast<double>(i + 1);
        const QPointF good(x, minutes[i].good);
        const QPointF bad(x, minutes[i].bad);
        if (static_cast<qsizetype>(i) < goodLine->count()) {
            goodLine->replace(static_cast<int>(i), good);
            badLine->replace(static_cast<int>(i), bad);
        } else {
            goodLine->append(good);
            badLine->append(bad);
        }
    }
    int highest = 0;
    for (const MinuteCounts& minute : minutes)
        highest = std::max({highest, minute.good, minute.bad});
    setWholeRange(*minuteAxis_, 1, static_cast<double>(minutes.size()));
    setWholeRange(*countAxis_, 0, highest + 1); // the line never runs along the top

    // The passes: the latest only.
    const std::deque<TimedPass>& passes = series_.passes();
    if (!passes.empty()) {
        // Only the latest are drawn: those before them never reach the line.
        const std::int64_t last = passes.back().number;
        drawnPasses_ = std::max(drawnPasses_, last - kDrawnPasses);
        const auto from = passes.size() - static_cast<std::size_t>(std::min<std::int64_t>(
                                              last - drawnPasses_, static_cast<std::int64_t>(passes.size())));
        QList<QPointF> added;
        for (auto it = passes.begin() + static_cast<std::ptrdiff_t>(from); it != passes.end(); ++it)
            added.append(QPointF(static_cast<double>(it->number), static_cast<double>(it->durationMs)));
        durationLine->append(added);
        drawnPasses_ = last;
    }
    if (durationLine->count() > kDrawnPasses)
        durationLine->removePoints(0, durationLine->count() - kDrawnPasses);
    qint64 longest = 0;
    const QList<QPointF> drawn = durationLine->points();
    for (const QPointF& point : drawn)
        longest = std::max(longest, static_cast<qint64>(point.y()));
    const double first = drawn.isEmpty() ? 1 : drawn.front().x();
    setWholeRange(*passAxis_, first, drawn.isEmpty() ? 1 : drawn.back().x());
    durationAxis_->setRange(0, std::max(1.0, static_cast<double>(longest) * 1.1));
    durationAxis_->applyNiceNumbers();

    // Read out as it is: the label's name is its text.
    const QString text = summary();
    summaryLabel.setText(text);
    summaryLabel.setAccessibleName(text);
    countsView.setAccessibleDescription(text);
}

void ResultsWindow::exportCsv() {
    const auto path =
        ui::chooseFile(this, {ui::FileRequest::Mode::Save, QStringLiteral("*.csv"), QStringLiteral("csv")});
    if (!path) return;
    const QByteArray csv = series_.csv(texts_.goodColumn, texts_.badColumn);
    if (!common::writeWholeFile(QFile::encodeName(*path).toStdString(), csv.toStdString()).empty())
        ui::informationBox(this, tr("The results could not be written to %1.").arg(*path));
}

ResultsChart::ResultsChart(QDialog& owner, ResultsTexts texts) : owner_(owner), texts_(std::move(texts)) {
    pendingRedraw_.setSingleShot(true);
    pendingRedraw_.setInterval(kRedrawMs);
    QObject::connect(&pendingRedraw_, &QTimer::timeout, &owner, [this] { redraw(); });
    QObject::connect(&owner, &QDialog::finished, &owner, [this] {
        if (window_) window_->close();
    });
}

void ResultsChart::start(const QDateTime& at) {
    series_.start(at);
    redraw();
}

void ResultsChart::add(const QDateTime& began, const QDateTime& ended, int good, int bad) {
    series_.add(began, ended, good, bad);
    refresh();
}

void ResultsChart::show() {
    if (!window_) window_ = new ResultsWindow(series_, texts_, &owner_);
    window_->refresh();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ResultsChart::refresh() {
    if (!window_) return;
    if (!sinceRedraw_.isValid() || sinceRedraw_.elapsed() >= kRedrawMs)
        redraw();
    else if (!pendingRedraw_.isActive())
        pendingRedraw_.start(); // the passes after this one show with it
}

void ResultsChart::redraw() {
    pendingRedraw_.stop();
    sinceRedraw_.start();
    if (window_) window_->refresh();
}

} // namespace engines
