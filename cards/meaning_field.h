// The read-only line under a smart card's answer that says what it means.
#pragma once

#include <QLineEdit>

namespace cards {

inline void makeMeaningField(QLineEdit& field) {
    field.setReadOnly(true);
    field.setMinimumWidth(field.fontMetrics().horizontalAdvance(QString(60, u'0')));
}

} // namespace cards
