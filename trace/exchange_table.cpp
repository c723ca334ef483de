#include "trace/exchange_table.h"

#include "readerapi/status.h"
#include "readerapi/tool_options.h"

#include <QDateTime>

namespace trace {

ExchangeTable::ExchangeTable(std::size_t capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(capacity == 0 ? 1 : capacity) {}

int ExchangeTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExchangeTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ExchangeTable::text(const readerapi::Exchange& e, int column) {
    switch (column) {
    case Time:
        return QDateTime::fromMSecsSinceEpoch(e.started / 1000).toString(QStringLiteral("HH:mm:ss.zzz"));
    case Port:
        return QString::fromStdString(readerapi::portName(e.port));
    case Operation:
        return QString::fromStdString(e.operation);
    case Arguments:
        return QString::fromStdString(e.request);
    case Answer:
        return QString::fromStdString(e.answer);
    case Status: {
        const std::string meaning = readerapi::statusMeaning(e.status);
        return meaning.empty() ? QString::number(e.status)
                               : QStringLiteral("%1 %2").arg(e.status).arg(QString::fromStdString(meaning));
    }
    case Duration:
        return QStringLiteral("%1 ms").arg(e.duration / 1000.0, 0, 'f', 3);
    default:
        return {};
    }
}

QVariant ExchangeTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const readerapi::Exchange& e = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text(e, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == Duration)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ExchangeTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Time:
        return tr("Time");
    case Port:
        return tr("Port");
    case Operation:
        return tr("Operation");
    case Arguments:
        return tr("Arguments");
    case Answer:
        return tr("Answer");
    case Status:
        return tr("Status");
    case Duration:
        return tr("Duration");
    default:
        return {};
    }
}

void ExchangeTable::append(std::vector<readerapi::Exchange> exchanges) {
    if (exchanges.empty()) return;
    // More than fit: only the newest stay.
    if (exchanges.size() > capacity_) {
        const std::size_t skip = exchanges.size() - capacity_;
        dropped_ += skip;
        exchanges.erase(exchanges.begin(), exchanges.begin() + static_cast<std::ptrdiff_t>(skip));
    }
    const std::size_t overflow =
        rows_.size() + exchanges.size() > capacity_ ? rows_.size() + exchanges.size() - capacity_ : 0;
    if (overflow > 0) {
        beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(overflow));
        dropped_ += overflow;
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(exchanges.size()) - 1);
    for (readerapi::Exchange& e : exchanges)
        rows_.push_back(std::move(e));
    endInsertRows();
}

void ExchangeTable::clear() {
    beginResetModel();
    rows_.clear();
    dropped_ = 0;
    endResetModel();
}

} // namespace trace
