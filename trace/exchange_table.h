// The exchanges the trace window lists: one row each, newest last, the
// oldest dropped once the table is full.
#pragma once

#include "readerapi/exchange_feed.h"

#include <QAbstractTableModel>

#include <deque>
#include <vector>

namespace trace {

class ExchangeTable : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Time, Port, Operation, Arguments, Answer, Status, Duration, ColumnCount };

    explicit ExchangeTable(std::size_t capacity = 50000, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append(std::vector<readerapi::Exchange> exchanges);
    void clear();
    // Rows that left the table to make room, since the last clear.
    std::size_t dropped() const { return dropped_; }

    // A cell as the window shows it.
    static QString text(const readerapi::Exchange& exchange, int column);

private:
    std::size_t capacity_;
    std::deque<readerapi::Exchange> rows_;
    std::size_t dropped_ = 0;
};

} // namespace trace
