// The protocol trace window: every exchange with the readers, listed as it
// happens, with a filter, and the trace saved as pcapng for Wireshark.
//
// The list comes from the library's watcher; the file from the library's
// trace: the one VQRF32_TRACE started, or else one the window keeps while it
// is open, its latest 4 files of 16 MB. A dialog that does not hold up the others: the main window and
// its dialogs go on while it shows.
#pragma once

#include "readerapi/exchange_feed.h"
#include "trace/exchange_table.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace trace {

class TraceWindow : public QDialog {
    Q_OBJECT

public:
    // runningTrace: the file a trace already goes to (VQRF32_TRACE), empty
    // when none does.
    explicit TraceWindow(QWidget* parent = nullptr,
                         QString runningTrace = qEnvironmentVariable("VQRF32_TRACE"));
    ~TraceWindow() override;

    // Takes the exchanges that came since the last look (the timer does it
    // five times a second).
    void refresh();
    // "12 exchanges, 12 shown" and what was dropped, from the list and from
    // the trace's files.
    QString summary() const { return summaryText.text(); }
    // The trace so far to a pcapng file, its rotated files oldest first; an
    // error message, or nothing.
    std::optional<QString> saveTo(const QString& path) const;
    const QString& traceFile() const { return traceFile_; }
    // The exchanges the view shows: the list, or those the filter lets through.
    const QAbstractItemModel& shown() const { return *view.model(); }

    QLineEdit filterEdit;
    QTableView view;
    QLabel summaryText;
    QPushButton saveButton;
    QPushButton clearButton;
    QPushButton closeButton;

private:
    void startOwnTrace();
    void save();
    void clear();
    void showSummary();
    void filter(const QString& text);
    void sizeColumns();

    readerapi::ExchangeFeed feed_;
    ExchangeTable table_;
    QSortFilterProxyModel filtered_;
    QTimer timer_;
    QTemporaryDir ownDir_;
    QString traceFile_;
    bool ownTrace_ = false;
};

} // namespace trace
