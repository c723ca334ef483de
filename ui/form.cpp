#include "ui/form.h"

#include "common/gbk_text.h"
#include "ui/integer_text.h"
#include "ui/message_boxes.h"
#include "ui/toggle_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace ui {

namespace {

bool fail(const QString& message) {
    appMessageBox(message);
    return false;
}

QString rangeMessage(qint64 min, qint64 max) {
    return QCoreApplication::translate("ui::Form", "“请填入一个在%1和%2之间的整数。”").arg(min).arg(max);
}

// A checked button of an exclusive group cannot be unchecked on its own.
void uncheckAll(const std::vector<QRadioButton*>& group) {
    for (QRadioButton* button : group) {
        const bool autoExclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        setCheckedQuietly(*button, false);
        button->setAutoExclusive(autoExclusive);
    }
}

} // namespace

void Form::bindInt(QLineEdit& edit, int& member) {
    fields_.push_back({&edit,
                       [&] {
                           const auto value = parseInt(edit.text());
                           if (!value)
                               return fail(QCoreApplication::translate("ui::Form", "请键入一个整数。"));
                           member = *value;
                           return true;
                       },
                       [&] { edit.setText(QString::number(member)); }});
}

void Form::bindInt(QLineEdit& edit, int& member, int min, int max) {
    bindInt(edit, member);
    checkLast([&member, min, max] { return member >= min && member <= max; }, rangeMessage(min, max));
}

void Form::bindUnsigned(QLineEdit& edit, unsigned& member) {
    fields_.push_back({&edit,
                       [&] {
                           const auto value = parseUnsigned(edit.text());
                           if (!value)
                               return fail(QCoreApplication::translate("ui::Form", "“请填入一个正整数。”"));
                           member = *value;
                           return true;
                       },
                       [&] { edit.setText(QString::number(member)); }});
}

void Form::bindUnsigned(QLineEdit& edit, unsigned& member, unsigned min, unsigned max) {
    bindUnsigned(edit, member);
    checkLast([&member, min, max] { return member >= min && member <= max; }, rangeMessage(min, max));
}

void Form::bindByte(QLineEdit& edit, std::uint8_t& member) {
    fields_.push_back({&edit,
                       [&] {
                           const auto value = parseUnsigned(edit.text());
                           if (!value || *value > 255) return fail(rangeMessage(0, 255));
                           member = static_cast<std::uint8_t>(*value);
                           return true;
                       },
                       [&] { edit.setText(QString::number(member)); }});
}

void Form::bindText(QLineEdit& edit, QString& member) {
    fields_.push_back({&edit,
                       [&] {
                           member = edit.text();
                           return true;
                       },
                       [&] { edit.setText(member); }});
}

void Form::bindText(QLineEdit& edit, QString& member, int maxChars) {
    bindText(edit, member);
    // Counted as the reader's code page counts: a Chinese character takes two.
    checkLast(
        [&member, maxChars] { return common::gbkLength(member.toStdString()) <= std::size_t(maxChars); },
        QCoreApplication::translate("ui::Form", "“请填入不多于%1个的字符。”").arg(maxChars));
}

void Form::bindCheck(QCheckBox& box, int& member) {
    fields_.push_back({&box,
                       [&] {
                           const Qt::CheckState state = box.checkState();
                           member = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
                           return true;
                       },
                       [&] {
                           // Showing a member is no choice of the operator's: no action starts.
                           const QSignalBlocker quiet(box);
                           box.setCheckState(member == 2   ? Qt::PartiallyChecked
                                             : member != 0 ? Qt::Checked
                                                           : Qt::Unchecked);
                       }});
}

void Form::bindRadio(std::vector<QRadioButton*> group, int& member) {
    QWidget* first = group.empty() ? nullptr : group.front();
    fields_.push_back({first,
                       [group, &member] {
                           member = -1;
                           for (std::size_t i = 0; i < group.size(); ++i) {
                               if (group[i]->isChecked()) member = static_cast<int>(i);
                           }
                           return true;
                       },
                       [group, &member] {
                           if (member >= 0 && static_cast<std::size_t>(member) < group.size())
                               setCheckedQuietly(*group[static_cast<std::size_t>(member)], true);
                           else
                               uncheckAll(group);
                       }});
}

void Form::bindComboIndex(QComboBox& combo, int& member) {
    // A list with an edit field neither completes nor keeps what is typed.
    if (combo.isEditable()) {
        combo.setCompleter(nullptr);
        combo.setInsertPolicy(QComboBox::NoInsert);
    }
    fields_.push_back({&combo,
                       [&] {
                           const int index = combo.currentIndex();
                           const bool typed =
                               combo.isEditable() && combo.currentText() != combo.itemText(index);
                           member = typed ? -1 : index;
                           return true;
                       },
                       [&] { combo.setCurrentIndex(member); }});
}

void Form::checkLast(std::function<bool()> check, QString message) {
    auto convert = std::move(fields_.back().takeIn);
    fields_.back().takeIn = [convert = std::move(convert), check = std::move(check),
                             message = std::move(message)] {
        if (!convert()) return false;
        return check() ? true : fail(message);
    };
}

bool Form::takeIn() {
    for (const Field& field : fields_) {
        if (!field.takeIn()) {
            if (field.widget) {
                field.widget->setFocus(Qt::OtherFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(field.widget)) edit->selectAll();
            }
            return false;
        }
    }
    return true;
}

void Form::showMembers() {
    for (const Field& field : fields_)
        field.show();
}

} // namespace ui
