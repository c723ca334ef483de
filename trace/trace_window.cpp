#include "trace/trace_window.h"

#include "readerapi/trace.h"
#include "trace/trace_copy.h"
#include "ui/accessibility.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdint>

namespace trace {

namespace {

constexpr int kRefreshMs = 200;
// The window's own trace keeps the latest 64 MB: about six seconds of the
// emulated reader at full speed, hours of a real line.
constexpr std::uint32_t kOwnTraceFiles = 4;
constexpr std::uint64_t kOwnTraceFileBytes = 16 * 1024 * 1024;

} // namespace

TraceWindow::TraceWindow(QWidget* parent, QString runningTrace)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("traceWindow"));
    setWindowTitle(tr("Protocol Trace"));
    // Closed however (Close, Escape, the title bar), it goes, and with it its
    // watcher and its own trace.
    setAttribute(Qt::WA_DeleteOnClose);

    filterEdit.setObjectName(QStringLiteral("filterEdit"));
    filterEdit.setPlaceholderText(tr("Operation, port, argument or status"));
    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    filterLabel->setBuddy(&filterEdit);

    filtered_.setFilterKeyColumn(-1);
    filtered_.setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(&filterEdit, &QLineEdit::textChanged, this, &TraceWindow::filter);

    view.setObjectName(QStringLiteral("exchangeView"));
    view.setAccessibleName(tr("Exchanges"));
    view.setModel(&table_);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view.horizontalHeader()->setStretchLastSection(false);
    sizeColumns();

    summaryText.setObjectName(QStringLiteral("summaryText"));
    saveButton.setObjectName(QStringLiteral("saveButton"));
    saveButton.setText(tr("&Save as pcapng..."));
    clearButton.setObjectName(QStringLiteral("clearButton"));
    clearButton.setText(tr("C&lear"));
    closeButton.setObjectName(QStringLiteral("closeButton"));
    closeButton.setText(tr("&Close"));
    // Enter in the filter only filters.
    for (QPushButton* b : {&saveButton, &clearButton, &closeButton})
        b->setAutoDefault(false);
    connect(&saveButton, &QPushButton::clicked, this, &TraceWindow::save);
    connect(&clearButton, &QPushButton::clicked, this, &TraceWindow::clear);
    connect(&closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(&filterEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&summaryText, 1);
    buttons->addWidget(&saveButton);
    buttons->addWidget(&clearButton);
    buttons->addWidget(&closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(&view, 1);
    layout->addLayout(buttons);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 150, fontMetrics().height() * 30);
    ui::nameControls(*this);

    traceFile_ = std::move(runningTrace);
    if (traceFile_.isEmpty()) startOwnTrace();
    feed_.start(); // refused while another watcher holds the exchanges: the summary says so
    connect(&timer_, &QTimer::timeout, this, &TraceWindow::refresh);
    timer_.start(kRefreshMs);
    showSummary();
}

TraceWindow::~TraceWindow() {
    if (ownTrace_) readerapi::stopTrace();
}

void TraceWindow::startOwnTrace() {
    if (!ownDir_.isValid()) return;
    const QString file = ownDir_.filePath(QStringLiteral("trace.pcapng"));
    ownTrace_ = readerapi::startTrace(file.toStdString(), qEnvironmentVariable("VQRF32_TRACE_KEYS") == u"1");
    if (!ownTrace_) return;
    readerapi::limitTrace(kOwnTraceFiles, kOwnTraceFileBytes);
    traceFile_ = file;
}

void TraceWindow::sizeColumns() {
    view.horizontalHeader()->setSectionResizeMode(ExchangeTable::Arguments, QHeaderView::Stretch);
    view.horizontalHeader()->setSectionResizeMode(ExchangeTable::Answer, QHeaderView::Stretch);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    view.setColumnWidth(ExchangeTable::Time, digit * 14);
    view.setColumnWidth(ExchangeTable::Port, digit * 7);
    view.setColumnWidth(ExchangeTable::Operation, digit * 16);
    view.setColumnWidth(ExchangeTable::Status, digit * 24);
    view.setColumnWidth(ExchangeTable::Duration, digit * 11);
}

// With no filter the view shows the list itself: the proxy's bookkeeping of
// every exchange listed and dropped, thousands a second in a test, is paid
// only while a filter is set.
void TraceWindow::filter(const QString& text) {
    filtered_.setFilterFixedString(text);
    QAbstractItemModel* model = &table_;
    if (!text.isEmpty()) {
        if (!filtered_.sourceModel()) filtered_.setSourceModel(&table_);
        model = &filtered_;
    }
    if (view.model() != model) {
        view.setModel(model);
        sizeColumns();
        if (text.isEmpty()) filtered_.setSourceModel(nullptr);
    }
    showSummary();
}

void TraceWindow::refresh() {
    std::vector<readerapi::Exchange> taken = feed_.take();
    if (taken.empty()) return;
    // Keep following the newest unless the operator scrolled up to read.
    QScrollBar* bar = view.verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    table_.append(std::move(taken));
    if (following) view.scrollToBottom();
    showSummary();
}

void TraceWindow::showSummary() {
    const int listed = table_.rowCount();
    QString text = !feed_.watching() ? tr("Another watcher holds the exchanges; none is listed here.")
                   : listed == 1     ? tr("1 exchange, %1 shown").arg(shown().rowCount())
                                     : tr("%1 exchanges, %2 shown").arg(listed).arg(shown().rowCount());
    if (const std::size_t dropped = table_.dropped() + feed_.dropped(); dropped > 0)
        text += tr("; %1 older ones dropped from the list").arg(dropped);
    if (const std::uint64_t rotated = readerapi::traceDropped(); rotated > 0 && !traceFile_.isEmpty())
        text += tr("; %1 older ones dropped from the trace file").arg(rotated);
    summaryText.setText(text);
    summaryText.setAccessibleName(text);
}

std::optional<QString> TraceWindow::saveTo(const QString& path) const {
    if (traceFile_.isEmpty()) return tr("No trace is being written, so there is nothing to save.");
    // Every exchange listed so far in the copy, not only those of the last batch written.
    readerapi::flushTrace();
    return saveTraceCopy(traceFile_, path);
}

void TraceWindow::save() {
    refresh();
    const auto path =
        ui::chooseFile(this, ui::FileRequest{ui::FileRequest::Mode::Save, QStringLiteral("*.pcapng"),
                                             QStringLiteral("pcapng")});
    if (!path) return;
    if (const auto error = saveTo(*path))
        ui::windowMessageBox(this, *error, {}, ui::Buttons::Ok, ui::Icon::Stop);
}

void TraceWindow::clear() {
    feed_.take();
    table_.clear();
    // The window's own trace starts afresh with its list.
    if (ownTrace_) startOwnTrace();
    showSummary();
}

} // namespace trace
